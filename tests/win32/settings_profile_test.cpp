#include <gtest/gtest.h>

#include <windows.h>

#include "base/code_page.h"
#include "base/exe_folder.h"
#include "settings/profile_reader.h"
#include "settings/settings_store.h"
#include "support/process.h"

namespace {

TEST(ReadProfileString, LongValuesAreReadWhole) {
    TempFolder folder;
    std::string ini = "[S]\r\n";
    std::string values[] = {std::string(254, 'a'), std::string(255, 'b'), std::string(256, 'c'),
                            std::string(300, 'd'), std::string(511, 'e'), std::string(5000, 'f')};
    for (std::size_t i = 0; i < sizeof values / sizeof values[0]; ++i) {
        ini += "k" + std::to_string(i) + "=" + values[i] + "\r\n";
    }
    const std::string file = folder.write("run.ini", ini);
    for (std::size_t i = 0; i < sizeof values / sizeof values[0]; ++i) {
        EXPECT_EQ(readProfileString(file, "S", "k" + std::to_string(i)), values[i]) << values[i].size();
    }
}

TEST(ReadProfileString, AbsentFileSectionOrKeyIsEmpty) {
    TempFolder folder;
    const std::string file = folder.write("run.ini", "[S]\r\nk=v\r\nempty=\r\n");
    EXPECT_EQ(readProfileString(file, "S", "k"), "v");
    EXPECT_EQ(readProfileString(file, "S", "empty"), "");
    EXPECT_EQ(readProfileString(file, "S", "other"), "");
    EXPECT_EQ(readProfileString(file, "T", "k"), "");
    EXPECT_EQ(readProfileString(folder.file("none.ini"), "S", "k"), "");
}

// The settings file is text in the ANSI code page (1252 in these runs): a
// UTF-8 file is read byte for byte, two characters for "é"; a UTF-16 file
// with its byte-order mark is converted to the code page.
TEST(ReadProfileString, AnsiTextUtf8ByteForByteUtf16ByItsMark) {
    auto utf16 = [](const std::string& latin1) {
        std::string text = "\xFF\xFE";
        for (char c : latin1) {
            text += c;
            text += '\0';
        }
        return text;
    };
    struct Case {
        const char* name;
        std::string content;
        std::string value;
    };
    const Case cases[] = {
        {"ANSI", "[S]\r\nk=lib\xE9\r\n", "lib\xE9"},
        {"UTF-8", "[S]\r\nk=lib\xC3\xA9\r\n", "lib\xC3\xA9"},
        {"UTF-16 with its mark", utf16("[S]\r\nk=lib\xE9\r\n"), "lib\xE9"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const std::string file = folder.write(std::string(c.name) + ".ini", c.content);
        EXPECT_EQ(readProfileString(file, "S", "k"), c.value) << c.name;
    }
}

// The file layer follows the system's rules: quotes are stripped, so a
// quoted value can begin with a blank and then no second blank is put in.
TEST(SettingsStoreOnProfileFiles, ExtensionWithQuotedLeadingBlank) {
    TempFolder folder;
    const std::string file =
        folder.write("run.ini", "[A]\r\nk=\r\n[A+]\r\nk=\" y\"\r\nj=x\r\n[B]\r\nk=2\r\n[B+]\r\nk=3\r\n");
    SettingsStore store(systemProfileReader(), CodePage::singleByte(), file, "[A]\r\nk=1\r\nj=1\r\n[B]\r\nk=1");
    EXPECT_EQ(store.lookup("A", "k"), "1 y");
    EXPECT_EQ(store.lookup("A", "j"), "1 x");
    EXPECT_EQ(store.lookup("B", "k"), "2");
}

TEST(SettingsStoreOnProfileFiles, FileSectionsIgnoreCaseEmbeddedSectionsDoNot) {
    TempFolder folder;
    const std::string file = folder.write("run.ini", "[a]\r\nJ=file\r\n[a+]\r\nk=x\r\n");
    SettingsStore store(systemProfileReader(), CodePage::singleByte(), file, "[a]\r\nk=1\r\nj=1");
    EXPECT_EQ(store.lookup("A", "k"), " x");
    EXPECT_EQ(store.lookup("a", "k"), "1 x");
    EXPECT_EQ(store.lookup("A", "j"), "file");
}

TEST(SetWorkingDirectory, BecomesTheExecutablesFolder) {
    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::string expected(module, length);
    expected.erase(expected.rfind('\\'));

    char saved[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, saved), 0u);
    TempFolder folder;
    ASSERT_TRUE(SetCurrentDirectoryA(folder.path().c_str()));
    setWorkingDirectory(std::string(module, length));
    char now[MAX_PATH];
    DWORD got = GetCurrentDirectoryA(MAX_PATH, now);
    SetCurrentDirectoryA(saved);
    EXPECT_EQ(lstrcmpiA(std::string(now, got).c_str(), expected.c_str()), 0) << now << " vs " << expected;
}

}  // namespace
