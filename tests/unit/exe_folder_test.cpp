#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/exe_folder.h"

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

TEST(ExeFolder, ListEntriesAreResolvedOneByOne) {
    const CodePage sbcs = CodePage::singleByte();
    const struct {
        const char* list;
        const char* prefix;
        PathExpansion expand;
        const char* resolved;
    } cases[] = {
        {"classes;lib\\*;C:\\abs.jar;\\\\srv\\s\\b.jar", "C:\\app", pathAsWritten,
         "C:\\app\\classes;C:\\app\\lib\\*;C:\\abs.jar;\\\\srv\\s\\b.jar"},
        // Empty entries and the separators stay.
        {";lib;;", "C:\\app", pathAsWritten, ";C:\\app\\lib;;"},
        {"", "C:\\app", pathAsWritten, ""},
        // The expansion decides; the entry is kept as written.
        {"%ABSOLUTE%;%RELATIVE%\\x;natives", "%KESTO_EXE_DIR%", fakeExpansion,
         "%ABSOLUTE%;%KESTO_EXE_DIR%\\%RELATIVE%\\x;%KESTO_EXE_DIR%\\natives"},
        // No folder known: nothing changes.
        {"lib;classes", "", pathAsWritten, "lib;classes"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolvePathList(sbcs, c.list, c.prefix, c.expand), c.resolved) << c.list;
}

}  // namespace
