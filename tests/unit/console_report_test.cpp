#include <gtest/gtest.h>

#include "base/messages.h"

namespace {

// The console launcher's failures: one line each, whatever line breaks the
// string-table text has, its lines kept apart as sentences.
TEST(StandardErrorLine, OneLineAfterError) {
    struct Case {
        std::string text;
        std::string line;
    } cases[] = {
        {"Could not find the main class app/Main.\n", "Error: Could not find the main class app/Main.\r\n"},
        {"JNI exception: failed to create the Java VM\nReason: not enough memory.\n",
         "Error: JNI exception: failed to create the Java VM. Reason: not enough memory.\r\n"},
        {"The JRE was not found. Please install one from:\nhttps://java.example\n",
         "Error: The JRE was not found. Please install one from: https://java.example\r\n"},
        {"Java Class Path was not specified in INI file.", "Error: Java Class Path was not specified in INI file.\r\n"},
        {"a\r\nb\r\n\r\n", "Error: a. b\r\n"},
        {"a\n\nb", "Error: a. b\r\n"},
        {"", "Error: \r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(standardErrorLine(c.text), c.line) << c.text;
}

}  // namespace
