#include <gtest/gtest.h>

#include <map>

#include "settings/known_sections.h"
#include "unit/support/fake_profile_reader.h"

namespace {

using Names = std::vector<std::string>;

TEST(SectionMayBeListed, OnlyANameNoSpellingOfTheSystemsCouldMatchIsSkipped) {
    struct Case {
        Names listed;
        std::string asked;
        bool mayBeListed;
    } cases[] = {
        {{"Java Runtime Environment"}, "Java Runtime Environment", true},
        {{"java runtime ENVIRONMENT"}, "Java Runtime Environment", true},
        {{"  Application\t"}, "Application", true},
        {{"Application\x1a"}, "Application", true},
        {{"Class-Path"}, "ClassPath", true},
        {{"Class Path"}, "Class Path+", false},
        {{"Class Path+"}, "Class Path", false},
        {{"Class Path+"}, "Class Path+", true},
        {{"Class  Path"}, "Class Path", false},
        {{"Display", "Application"}, "Product Information", false},
        {{}, "Application", false},
        {{""}, "Application", false},
        // The system folds letters outside ASCII by its own rules.
        {{"Anwendung\xE4"}, "Application", true},
        {{"Display"}, "Anzeige\xE4", true},
        {{"Display"}, "", true},
        {{"Display"}, " \t", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sectionMayBeListed(c.listed, c.asked), c.mayBeListed)
            << "[" << c.asked << "] among " << ::testing::PrintToString(c.listed);
    }
}

TEST(SplitSectionNames, NamesBetweenNuls) {
    const char listing[] = "A\0B c\0\0D";
    EXPECT_EQ(splitSectionNames(listing, 6), (Names{"A", "B c"}));
    EXPECT_EQ(splitSectionNames(listing, 9), (Names{"A", "B c", "D"}));
    EXPECT_EQ(splitSectionNames(listing, 0), Names{});
}

class FakeLister : public SectionLister {
public:
    bool sectionNames(const std::string& file, std::vector<std::string>& names) const override {
        asked.push_back(file);
        auto it = sections.find(file);
        if (it == sections.end()) return false;
        names = it->second;
        return true;
    }
    // A file is there, unchanged, unless the test says otherwise.
    bool stamp(const std::string& file, std::uint64_t& stamp) const override {
        auto it = stamps.find(file);
        stamp = it == stamps.end() ? 1 : it->second;
        return stamp != kUnknown;
    }
    static constexpr std::uint64_t kUnknown = ~std::uint64_t(0);
    std::map<std::string, Names> sections;
    std::map<std::string, std::uint64_t> stamps;
    mutable Names asked;
};

class KnownSections : public ::testing::Test {
protected:
    FakeProfileReader file;
    FakeLister lister;
    KnownSectionsReader reader{file, lister};
};

TEST_F(KnownSections, ReadsListedSectionsAndAnswersOthersWithoutReading) {
    file.set("a.ini", "S", "k", "v");
    file.set("a.ini", "T", "k", "hidden");  // not listed: the system said it is not there
    lister.sections["a.ini"] = {"s"};
    EXPECT_EQ(reader.read("a.ini", "S", "k"), "v");
    EXPECT_EQ(reader.read("a.ini", "S", "j"), "");
    EXPECT_EQ(reader.read("a.ini", "T", "k"), "");
    EXPECT_EQ(reader.read("a.ini", "S+", "k"), "");
    EXPECT_EQ(file.reads, (Names{"a.ini|S|k", "a.ini|S|j"}));
    EXPECT_EQ(lister.asked, Names{"a.ini"});
}

TEST_F(KnownSections, EachFileIsListedOnceUntilForgotten) {
    lister.sections["a.ini"] = {};
    lister.sections["b.ini"] = {"S"};
    file.set("b.ini", "S", "k", "1");
    reader.read("a.ini", "S", "k");
    EXPECT_EQ(reader.read("b.ini", "S", "k"), "1");
    reader.read("a.ini", "S", "k");
    EXPECT_EQ(lister.asked, (Names{"a.ini", "b.ini"}));

    // The launcher wrote a file: its new section is found.
    lister.sections["a.ini"] = {"S"};
    file.set("a.ini", "S", "k", "written");
    reader.forget();
    EXPECT_EQ(reader.read("a.ini", "S", "k"), "written");
    EXPECT_EQ(lister.asked, (Names{"a.ini", "b.ini", "a.ini"}));
}

TEST_F(KnownSections, AFileTheSystemCannotListIsReadKeyByKey) {
    file.set("a.ini", "T", "k", "v");
    EXPECT_EQ(reader.read("a.ini", "T", "k"), "v");
    EXPECT_EQ(reader.read("a.ini", "U", "k"), "");
    EXPECT_EQ(file.reads, (Names{"a.ini|T|k", "a.ini|U|k"}));
    EXPECT_EQ(lister.asked, Names{"a.ini"});
}

// The list is kept only while the file stays as it was: a section added
// since (the stamp changed) is read. An empty listing skips nothing for a
// file that exists (a locked file lists nothing) and everything for one
// that does not, until it appears; a file whose stamp cannot be taken is
// read key by key, not listed.
TEST_F(KnownSections, TheListIsTakenAgainWhenTheFileHasChanged) {
    struct Step {
        std::uint64_t stamp;
        Names sections;
        const char* value;  // of [T] k, as the file has it at this step
        bool listed;        // whether the lister is asked at this step
        const char* answer;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a section added", {{5, {"S"}, "", true, ""}, {5, {"S"}, "", false, ""}, {6, {"S", "T"}, "v", true, "v"}}},
        {"a file created", {{0, {}, "", true, ""}, {0, {}, "", false, ""}, {7, {"T"}, "v", true, "v"}}},
        {"a file locked, then unlocked", {{5, {}, "v", true, "v"}, {5, {"T"}, "v", false, "v"}}},
        {"no stamp", {{FakeLister::kUnknown, {"S"}, "v", false, "v"}, {FakeLister::kUnknown, {"S"}, "v", false, "v"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProfileReader fresh;
        FakeLister listing;
        KnownSectionsReader known(fresh, listing);
        for (const Step& step : c.steps) {
            listing.stamps["a.ini"] = step.stamp;
            listing.sections["a.ini"] = step.sections;
            fresh.set("a.ini", "T", "k", step.value);
            const std::size_t asked = listing.asked.size();
            EXPECT_EQ(known.read("a.ini", "T", "k"), step.answer);
            EXPECT_EQ(listing.asked.size() - asked, step.listed ? 1u : 0u);
        }
    }
}

}  // namespace
