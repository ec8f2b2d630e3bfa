#include <gtest/gtest.h>

#include "runtime/version_requirement.h"

namespace {

JavaVersion bound(const std::string& text, std::int32_t fill) {
    JavaVersion v;
    v.parse(CodePage::singleByte(), text, fill);
    return v;
}

TEST(RequirementText, ChosenByWhichBoundsAreSet) {
    struct Case {
        std::string minimum;
        std::string maximum;
        std::string text;
    } cases[] = {
        {"", "", "latest version"},
        {"Any", "", "latest version"},
        {"", "1.6", "maximum version 1.6"},
        {"1.5", "", "minimum version 1.5"},
        {"1.5", "1.6", "version between 1.5 and 1.6"},
        // 1.6.0.0 and 1.6.65535.65535 are different bounds.
        {"1.6", "1.6", "version between 1.6 and 1.6"},
        {"1.6.0.10", "1.6.0.10", "version 1.6.0.10 is required"},
        {"1.12345678901", "x", "latest version"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(requirementText(bound(c.minimum, 0), bound(c.maximum, 65535)), c.text)
            << c.minimum << " / " << c.maximum;
    }
}

TEST(JreNotFoundMessage, ServerWordingOnlyForServerType) {
    JavaVersion minimum = bound("1.5", 0);
    JavaVersion none;
    EXPECT_EQ(jreNotFoundMessage(JvmType::Server, minimum, none),
              "The Java Runtime Environment (JRE) was not found. Please  download and install a JRE with a "
              "server JVM (minimum version 1.5) from:");
    for (JvmType type : {JvmType::Default, JvmType::FavorServer}) {
        EXPECT_EQ(jreNotFoundMessage(type, none, none),
                  "The Java Runtime Environment (JRE) was not found. Please  download and install a JRE "
                  "(latest version) from:");
    }
}

}  // namespace
