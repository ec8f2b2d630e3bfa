#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/exe_folder.h"

#include <string>
#include <vector>

namespace {

TEST(ExeFolder, IsTheModulePathWithoutItsLastComponent) {
    const CodePage sbcs = CodePage::singleByte();
    EXPECT_EQ(exeFolderOf(sbcs, "C:\\Program Files\\Demo\\run.exe"), "C:\\Program Files\\Demo");
    EXPECT_EQ(exeFolderOf(sbcs, "C:\\run.exe"), "C:");
    EXPECT_EQ(exeFolderOf(sbcs, "run.exe"), "");
    // 0x95 0x5C is one character of code page 932, not a backslash.
    EXPECT_EQ(exeFolderOf(CodePage::japanese(), "C:\\\x95\\\\run\x95\\.exe"), "C:\\\x95\\");
}

TEST(ExeFolder, OnlyPathsWithoutRootOrDriveAreRelative) {
    const struct {
        const char* path;
        bool relative;
    } cases[] = {
        {"lib\\app.jar", true}, {".\\splash.bmp", true},      {"..\\shared", true},      {"%NOT_EXPANDED%", true},
        {"1:x", true},          {"C:\\jre", false},           {"c:jre", false},          {"\\jre", false},
        {"/jre", false},        {"\\\\server\\share", false}, {"\\\\?\\C:\\jre", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isRelativePath(c.path), c.relative) << c.path;
    EXPECT_EQ(resolveFromFolder("splash.bmp", "C:\\app"), "C:\\app\\splash.bmp");
    EXPECT_EQ(resolveFromFolder("D:\\pictures\\splash.bmp", "C:\\app"), "D:\\pictures\\splash.bmp");
    EXPECT_EQ(resolveFromFolder("splash.bmp", ""), "splash.bmp");
}

std::string fakeExpansion(const std::string& entry) {
    if (entry == "%ABSOLUTE%") return "C:\\libs";
    if (entry == "%RELATIVE%\\x") return "lib\\x";
    return entry;
}

// The folders and files "there" in the exe's folder C:\app.
class FakeProbe : public PathProbe {
public:
    bool fileExists(const std::string& path) const override {
        asked.push_back(path);
        for (const char* present : {"C:\\app", "C:\\app\\classes", "C:\\app\\lib\\*", "C:\\app\\natives",
                                    "C:\\app\\lib\\x", "C:\\app\\logs", "C:\\app\\splash.bmp"})
            if (path == present) return true;
        return false;
    }
    mutable std::vector<std::string> asked;
};

TEST(ExeFolder, ListEntriesAreResolvedOneByOne) {
    const CodePage sbcs = CodePage::singleByte();
    const struct {
        const char* list;
        const char* prefix;
        const char* folder;
        PathExpansion expand;
        const char* resolved;
    } cases[] = {
        {"classes;lib\\*;C:\\abs.jar;\\\\srv\\s\\b.jar", "C:\\app", "C:\\app", pathAsWritten,
         "C:\\app\\classes;C:\\app\\lib\\*;C:\\abs.jar;\\\\srv\\s\\b.jar"},
        // Not in the exe's folder: left for the working directory.
        {"classes;elsewhere\\a.jar;lib\\*", "C:\\app", "C:\\app", pathAsWritten,
         "C:\\app\\classes;elsewhere\\a.jar;C:\\app\\lib\\*"},
        // Empty entries and the separators stay.
        {";classes;;", "C:\\app", "C:\\app", pathAsWritten, ";C:\\app\\classes;;"},
        {"", "C:\\app", "C:\\app", pathAsWritten, ""},
        // The expansion decides; the entry is kept as written.
        {"%ABSOLUTE%;%RELATIVE%\\x;natives;gone", "%KESTO_EXE_DIR%", "C:\\app", fakeExpansion,
         "%ABSOLUTE%;%KESTO_EXE_DIR%\\%RELATIVE%\\x;%KESTO_EXE_DIR%\\natives;gone"},
        // No folder known: nothing changes.
        {"lib;classes", "", "", pathAsWritten, "lib;classes"},
    };
    for (const auto& c : cases) {
        FakeProbe probe;
        EXPECT_EQ(resolvePathList(sbcs, c.list, c.prefix, c.folder, c.expand, probe), c.resolved) << c.list;
    }
}

// A file to be written counts as there when its folder is; a rooted path
// is never looked for, nor is a path when no exe folder is known.
TEST(ExeFolder, ASinglePathIsTheExeFoldersOnlyWhenThere) {
    const CodePage sbcs = CodePage::singleByte();
    const struct {
        const char* path;
        const char* folder;
        bool ofFile;
        const char* resolved;
        const char* asked;
    } cases[] = {
        {"splash.bmp", "C:\\app", false, "C:\\app\\splash.bmp", "C:\\app\\splash.bmp"},
        {"other.bmp", "C:\\app", false, "other.bmp", "C:\\app\\other.bmp"},
        {"logs\\out.txt", "C:\\app", true, "C:\\app\\logs\\out.txt", "C:\\app\\logs"},
        {"out.txt", "C:\\app", true, "C:\\app\\out.txt", "C:\\app"},
        {"data\\out.txt", "C:\\app", true, "data\\out.txt", "C:\\app\\data"},
        {"D:\\pictures\\splash.bmp", "C:\\app", false, "D:\\pictures\\splash.bmp", nullptr},
        {"C:/jdk", "C:\\app", false, "C:/jdk", nullptr},
        {"splash.bmp", "", false, "splash.bmp", nullptr},
    };
    for (const auto& c : cases) {
        FakeProbe probe;
        EXPECT_EQ(resolveFromExeFolder(sbcs, c.path, c.folder, probe, false, c.ofFile), c.resolved) << c.path;
        EXPECT_EQ(probe.asked, c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{}) << c.path;
    }
}

}  // namespace
