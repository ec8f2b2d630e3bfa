#include <gtest/gtest.h>

#include "settings/settings_location.h"

namespace {

TEST(SettingsFilePath, LastDotOfTheWholePath) {
    struct Case {
        std::string modulePath;
        bool ok;
        std::string expected;
    } cases[] = {
        {"C:\\A\\run.exe", true, "C:\\A\\run.ini"},
        {"C:\\A\\run.old.exe", true, "C:\\A\\run.old.ini"},
        {"C:\\My.Apps\\run", true, "C:\\My.ini"},
        {"C:\\Apps\\run", false, ""},
        {"run.", true, "run.ini"},
    };
    for (const Case& c : cases) {
        std::string path = "stale";
        EXPECT_EQ(settingsFilePathFrom(CodePage::singleByte(), c.modulePath, path), c.ok) << c.modulePath;
        EXPECT_EQ(path, c.expected) << c.modulePath;
    }
}

TEST(SettingsFilePath, DotAsSecondByteOfADoubleByteCharacterIsNoDot) {
    std::string path;
    // 0x81 leads a double-byte character in code page 932, so its 0x2E is not a dot.
    EXPECT_FALSE(settingsFilePathFrom(CodePage::japanese(), "C:\\A\\run\x81.", path));
    EXPECT_TRUE(settingsFilePathFrom(CodePage::singleByte(), "C:\\A\\run\x81.", path));
}

TEST(ProductFolderName, DropsTheNineCharactersByteByByte) {
    struct Case {
        std::string name;
        std::string folder;
    } cases[] = {
        {"A/B: \"C\"", "AB C"},
        {"Report: \"Q3\"", "Report Q3"},
        {"a\\b?c\"d|e>f<g:h/i*j", "abcdefghij"},
        {"", ""},
        // The second byte of this double-byte character is a backslash byte.
        {"\x95\x5C"
         "x",
         "\x95x"},
    };
    for (const Case& c : cases) EXPECT_EQ(productFolderName(c.name), c.folder) << c.name;
}

TEST(UserSettingsLocation, FormsAppDataProductFolderCodeAndBaseName) {
    struct Case {
        CodePage cp;
        std::string modulePath, appData, productName, productCode;
        std::string productFolder, codeFolder, file;
    } cases[] = {
        {CodePage::singleByte(), "C:\\Tools\\App\\run.exe", "C:\\Users\\u\\AppData", "Report: \"Q3\"", "PC-7",
         "C:\\Users\\u\\AppData\\Report Q3", "C:\\Users\\u\\AppData\\Report Q3\\PC-7",
         "C:\\Users\\u\\AppData\\Report Q3\\PC-7\\run.ini"},
        {CodePage::singleByte(), "C:\\A\\run.old.exe", "D:\\ad", "A/B: \"C\"", "X", "D:\\ad\\AB C", "D:\\ad\\AB C\\X",
         "D:\\ad\\AB C\\X\\run.old.ini"},
        {CodePage::singleByte(), "C:\\My.Apps\\run", "D:\\ad", "", "", "D:\\ad", "D:\\ad", "D:\\ad\\run.ini"},
        {CodePage::singleByte(), "C:\\A\\run.exe", "D:\\ad", "???", "PC", "D:\\ad", "D:\\ad\\PC", "D:\\ad\\PC\\run.ini"},
        {CodePage::singleByte(), "run.exe", "", "P", "C", "\\P", "\\P\\C", "\\P\\C\\run.ini"},
        // The folder's last byte 0x5C belongs to a double-byte character.
        {CodePage::japanese(), "C:\\\x95\x5C.exe", "D:", "P", "C", "D:\\P", "D:\\P\\C", "D:\\P\\C\\\x95\x5C.ini"},
    };
    for (const Case& c : cases) {
        UserSettingsLocation location =
            userSettingsLocation(c.cp, c.modulePath, c.appData, c.productName, c.productCode);
        EXPECT_EQ(location.productFolder, c.productFolder) << c.modulePath;
        EXPECT_EQ(location.codeFolder, c.codeFolder) << c.modulePath;
        EXPECT_EQ(location.file, c.file) << c.modulePath;
    }
}

TEST(UserSettingsFile, OnlyOnTheNtFamilyForANonService) {
    EXPECT_TRUE(usesUserSettingsFile(true, false));
    EXPECT_FALSE(usesUserSettingsFile(true, true));
    EXPECT_FALSE(usesUserSettingsFile(false, false));
    EXPECT_FALSE(usesUserSettingsFile(false, true));
}

}  // namespace
