#include <gtest/gtest.h>

#include "base/code_page.h"

namespace {

TEST(CodePageScan, LastBackslashStepsOverDoubleByteCharacters) {
    const CodePage jp = CodePage::japanese();
    // 0x95 0x5C is one character whose second byte looks like a backslash.
    const std::string path = "C:\\A\\\x95\x5C";
    EXPECT_EQ(findLastChar(jp, path, '\\'), 4u);
    EXPECT_EQ(findLastChar(CodePage::singleByte(), path, '\\'), 6u);
    EXPECT_EQ(findLastChar(jp, "none", '\\'), std::string::npos);
}

TEST(CodePageScan, ReplaceAndFindRespectCharacterBoundaries) {
    const CodePage jp = CodePage::japanese();
    EXPECT_EQ(replaceChar(jp, "a.b\x81.c", '.', '/'), "a/b\x81.c");
    EXPECT_EQ(findText(jp, "x\x81\r\n\r\ny", "\r\n"), 4u);
    EXPECT_EQ(findChar(jp, "\x81\"\"", '"'), 2u);
}

TEST(CodePageScan, TrimRemovesOnlyTheSpaceClassAtBothEnds) {
    const CodePage cp = CodePage::singleByte();
    EXPECT_EQ(trimSpaces(cp, " \t a b \r\n"), "a b");
    EXPECT_EQ(trimSpaces(cp, "   "), "");
    EXPECT_EQ(trimSpaces(cp, ""), "");
    EXPECT_EQ(trimSpaces(CodePage::japanese(), " \x81\x20 "), "\x81\x20");
}

}  // namespace
