// A launcher branded by kesto-brand (its Windows build, under Wine), read
// back through the platform's own functions and started like the original.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "support/process.h"
#include "support/text_lines.h"

namespace {

const char kManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
    "  <description>My App, branded</description>\r\n"
    "</assembly>\r\n";

// Runs kesto-brand.exe on `input` (the built launcher unless given); answers
// its exit code.
DWORD brand(const std::string& output, const std::string& options, const std::string& input = launcherFile()) {
    std::string tool = buildFile("tools\\brand\\kesto-brand.exe");
    return runToEnd(tool, "kesto-brand \"" + input + "\" \"" + output + "\" " + options);
}

// The exe's resources, without running any of its code.
UniqueLibrary openAsData(const std::string& path) {
    return UniqueLibrary(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

std::string resourceBytes(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    HRSRC found = FindResourceExA(module, type, name, language);
    if (!found) return std::string();
    HGLOBAL loaded = LoadResource(module, found);
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    return data ? std::string(data, SizeofResource(module, found)) : std::string();
}

// Width and the colour of the top-left pixel (0xRRGGBB) of a loaded icon.
struct IconLook {
    int width = 0;
    DWORD colour = 0xFFFFFFFF;
};
IconLook lookAt(HICON icon) {
    IconLook look;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return look;
    BITMAP bm{};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    look.width = bm.bmWidth;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<DWORD> pixels(size_t(bm.bmWidth) * bm.bmHeight);
    HDC dc = GetDC(nullptr);
    if (GetDIBits(dc, info.hbmColor, 0, bm.bmHeight, pixels.data(), &bi, DIB_RGB_COLORS))
        look.colour = pixels[0] & 0xFFFFFF;
    ReleaseDC(nullptr, dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return look;
}

std::string versionValue(const std::vector<char>& block, const std::string& key) {
    char* value = nullptr;
    UINT length = 0;
    std::string path = "\\StringFileInfo\\040904b0\\" + key;
    if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
        return "<none>";
    return std::string(value);
}

// The launcher, and a 64-bit program with the launcher's resources (its
// resources read the same from a 32-bit process).
const char* const kInputs[] = {KESTO_LAUNCHER_FILE, "tests\\brand\\fixture-x86_64.exe"};

class BrandedLauncher : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fileExists(buildFile("tools\\brand\\kesto-brand.exe"))) << "kesto-brand.exe is not built";
        input = buildFile(GetParam());
        manifest = folder.write("app.manifest", kManifest);
        exe = folder.file("MyApp.exe");
        ASSERT_EQ(brand(exe,
                        "--icon \"" + buildFile(BRAND_TEST_ICON) +
                            "\" --product-name \"My App\" --company Acme --file-version 1.2.3.4"
                            " --product-version 1.2 --description \"My App launcher\" --copyright \"(c) Acme\""
                            " --manifest \"" +
                            manifest + "\"",
                        input),
                  0u);
    }
    std::string input;
    TempFolder folder;
    std::string manifest;
    std::string exe;
};

TEST_P(BrandedLauncher, ShowsEveryImageOfTheIconThroughLoadImageAndExtractIconEx) {
    EXPECT_EQ(ExtractIconExA(exe.c_str(), -1, nullptr, nullptr, 0), 1u);
    HICON large = nullptr, small = nullptr;
    ASSERT_EQ(ExtractIconExA(exe.c_str(), 0, &large, &small, 1), 2u);
    EXPECT_EQ(lookAt(large).width, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(lookAt(small).width, GetSystemMetrics(SM_CXSMICON));
    DestroyIcon(large);
    DestroyIcon(small);

    UniqueLibrary module = openAsData(exe);
    ASSERT_TRUE(module.get());
    // Each size of the .ico, told apart by its colour: 16 red, 32 green,
    // 48 blue, and the 256 PNG yellow.
    struct Case {
        int size;
        DWORD colour;
    } cases[] = {{16, 0xFF0000}, {32, 0x00FF00}, {48, 0x0000FF}, {256, 0xFFFF00}};
    for (const Case& c : cases) {
        HICON icon = static_cast<HICON>(LoadImageA(module.get(), MAKEINTRESOURCEA(1), IMAGE_ICON, c.size, c.size, 0));
        ASSERT_TRUE(icon) << c.size;
        IconLook look = lookAt(icon);
        EXPECT_EQ(look.width, c.size);
        EXPECT_EQ(look.colour, c.colour) << "size " << c.size;
        DestroyIcon(icon);
    }
}

TEST_P(BrandedLauncher, CarriesTheGivenVersionInformation) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    WORD* translation = nullptr;
    ASSERT_TRUE(
        VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);
    EXPECT_EQ(versionValue(block, "ProductName"), "My App");
    EXPECT_EQ(versionValue(block, "CompanyName"), "Acme");
    EXPECT_EQ(versionValue(block, "FileDescription"), "My App launcher");
    EXPECT_EQ(versionValue(block, "FileVersion"), "1.2.3.4");
    EXPECT_EQ(versionValue(block, "ProductVersion"), "1.2");
    EXPECT_EQ(versionValue(block, "LegalCopyright"), "(c) Acme");
    EXPECT_EQ(versionValue(block, "OriginalFilename"), "MyApp.exe");
    EXPECT_EQ(versionValue(block, "InternalName"), "MyApp");
}

TEST_P(BrandedLauncher, KeepsTheStringTableAndCarriesTheNewManifest) {
    UniqueLibrary branded = openAsData(exe);
    UniqueLibrary original = openAsData(input);
    ASSERT_TRUE(branded.get() && original.get());
    for (UINT id = 202; id <= 230; ++id) {
        char a[512] = "", b[512] = "";
        int la = LoadStringA(original.get(), id, a, sizeof a);
        int lb = LoadStringA(branded.get(), id, b, sizeof b);
        EXPECT_GT(la, 0) << id;
        EXPECT_EQ(std::string(a, la), std::string(b, lb)) << id;
    }
    EXPECT_EQ(resourceBytes(branded.get(), MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1),
                            MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
              kManifest);
}

// --download-url: the JRE Not Found dialog's link, as the launcher loads it;
// every other string as before.
TEST(BrandedLauncherLink, LoadsTheGivenDownloadAddress) {
    TempFolder folder;
    std::string exe = folder.file("MyApp.exe");
    ASSERT_EQ(brand(exe, "--download-url https://example.com/java?app=my%20app"), 0u);
    UniqueLibrary branded = openAsData(exe);
    UniqueLibrary original = openAsData(launcherFile());
    ASSERT_TRUE(branded.get() && original.get());
    for (UINT id = 202; id <= 240; ++id) {
        char a[512] = "", b[512] = "";
        int la = LoadStringA(original.get(), id, a, sizeof a);
        int lb = LoadStringA(branded.get(), id, b, sizeof b);
        if (id == IDS_DOWNLOAD_ADDRESS) {
            EXPECT_EQ(std::string(a, la), "https://www.java.com/download/");
            EXPECT_EQ(std::string(b, lb), "https://example.com/java?app=my%20app");
        } else {
            EXPECT_EQ(std::string(a, la), std::string(b, lb)) << id;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, BrandedLauncher, testing::ValuesIn(kInputs),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index ? "Program64" : "Launcher");
                         });

// Starts `launcher` as MyApp.exe on the test VM with a small application;
// answers its exit code and what the VM saw, the folder written <app>.
std::pair<DWORD, std::string> startOnTestVm(const std::string& launcher) {
    TempFolder app;
    std::string appExe = app.copy(launcher, "MyApp.exe");
    app.copy(buildFile("testvm\\jvm.dll"), "jre\\bin\\client\\jvm.dll");
    app.write("jre\\bin\\java.dll", "the runtime's marker file\r\n");
    std::string classes = app.makeFolder("classes");
    app.write("classes\\app\\Main.testclass", "print-args\n");
    app.write("MyApp.ini", "[Java Runtime Environment]\r\nMain Class=app.Main\r\n[Class Path]\r\nClass Path=" +
                               classes + "\r\n");
    std::string record = app.file("record.txt");
    DWORD code = runToEnd(appExe, "MyApp -nosplash \"a b\" c",
                          {{"TESTVM_RECORD", record}, {"APPDATA", app.makeFolder("appdata")}});
    std::string text = readFile(record);
    // The folders differ; what the VM saw otherwise must not.
    for (size_t at; (at = text.find(app.path())) != std::string::npos;)
        text.replace(at, app.path().size(), "<app>");
    return std::make_pair(code, text);
}

// The branded exe starts an application on the test VM exactly as the
// original does under the same name.
TEST(BrandedLauncherStart, StartsLikeTheOriginal) {
    TempFolder folder;
    std::string exe = folder.file("MyApp.exe");
    ASSERT_EQ(
        brand(exe, "--icon \"" + buildFile(BRAND_TEST_ICON) + "\" --product-name \"My App\" --file-version 1.2.3.4"),
        0u);
    ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll"))) << "the test VM is not built";
    auto original = startOnTestVm(launcherFile());
    auto branded = startOnTestVm(exe);
    EXPECT_EQ(original.first, 0u);
    EXPECT_EQ(branded.first, original.first);
    EXPECT_EQ(linesAfter(branded.second, "arg: "), (std::vector<std::string>{"-nosplash", "a b", "c"}));
    EXPECT_EQ(branded.second, original.second);
}

// The manifest switches edit the launcher's own manifest: read back through
// the resource functions, every other line as it was, and the exe starts (a
// manifest the loader cannot parse stops CreateProcess).
TEST(BrandedLauncherStart, StartsWithTheEditedManifest) {
    TempFolder folder;
    std::string exe = folder.file("MyApp.exe");
    ASSERT_EQ(brand(exe, "--execution-level highestAvailable --long-path-aware --dpi-awareness system"), 0u);
    UniqueLibrary branded = openAsData(exe);
    UniqueLibrary original = openAsData(launcherFile());
    ASSERT_TRUE(branded.get() && original.get());
    auto manifestOf = [](HMODULE module) {
        return resourceBytes(module, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1),
                             MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    };
    std::string before = manifestOf(original.get()), after = manifestOf(branded.get());
    ASSERT_NE(before.find("level=\"asInvoker\""), std::string::npos) << before;
    std::string expected = before;
    auto replace = [&](const std::string& from, const std::string& to) {
        size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("level=\"asInvoker\"", "level=\"highestAvailable\"");
    replace(">true/PM</dpiAware>", ">true</dpiAware>");
    replace(">PerMonitorV2, PerMonitor, system</dpiAwareness>", ">system</dpiAwareness>");
    size_t settingsEnd = expected.find("    </asmv3:windowsSettings>");
    ASSERT_NE(settingsEnd, std::string::npos);
    std::string lineEnd = expected.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    expected.insert(settingsEnd,
                    "      <longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
                    "</longPathAware>" + lineEnd);
    EXPECT_EQ(after, expected);

    ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll"))) << "the test VM is not built";
    auto started = startOnTestVm(exe);
    EXPECT_EQ(started.first, 0u);
    EXPECT_EQ(linesAfter(started.second, "arg: "), (std::vector<std::string>{"-nosplash", "a b", "c"}));
}

// The embedded settings block: RCDATA 8000, language neutral, as the
// launcher looks it up; RC4 keeps the length of the UTF-16 text with CRLF
// line ends.
TEST(BrandedLauncherWithSettings, CarriesTheBlockInTheNeutralLanguage) {
    TempFolder app;
    std::string settingsText = "[Java Runtime Environment]\nMain Class=app.Main\n[Application]\nCmd=from-the-block\n";
    std::string settings = app.write("settings.ini", settingsText);
    std::string exe = app.file("MyApp.exe");
    ASSERT_EQ(brand(exe, "--embed \"" + settings + "\" --upgrade-code \"{6B29FC40-CA47-1067-B31D-00DD010662DA}\""), 0u);
    UniqueLibrary module = openAsData(exe);
    ASSERT_TRUE(module.get());
    std::string block = resourceBytes(module.get(), MAKEINTRESOURCEA(10), MAKEINTRESOURCEA(8000),
                                      MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    size_t lines = std::count(settingsText.begin(), settingsText.end(), '\n');
    EXPECT_EQ(block.size(), 2 * (settingsText.size() + lines));
}

// The settings file beside the branded exe holds only the Upgrade Code;
// everything else the start needs comes from the block kesto-brand embedded.
TEST(BrandedLauncherWithSettings, StartsWithTheSettingsItCarries) {
    ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll"))) << "the test VM is not built";
    const std::string code = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    TempFolder app;
    std::string classes = app.makeFolder("classes");
    app.write("classes\\app\\Main.testclass", "print-args\n");
    std::string settingsText = "[Java Runtime Environment]\nMain Class=app.Main\n[Class Path]\nClass Path=" + classes +
                               "\n[Application]\nCmd=from-the-block\n";
    std::string settings = app.write("settings.ini", settingsText);
    std::string exe = app.file("MyApp.exe");
    ASSERT_EQ(brand(exe, "--embed \"" + settings + "\" --upgrade-code \"" + code + "\""), 0u);
    {
        UniqueLibrary module = openAsData(exe);
        ASSERT_TRUE(module.get());
        // Language neutral, as the launcher looks it up; RC4 keeps the length
        // of the UTF-16 text with CRLF line ends.
        std::string block = resourceBytes(module.get(), MAKEINTRESOURCEA(10), MAKEINTRESOURCEA(8000),
                                          MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
        size_t lines = std::count(settingsText.begin(), settingsText.end(), '\n');
        EXPECT_EQ(block.size(), 2 * (settingsText.size() + lines));
    }
    app.copy(buildFile("testvm\\jvm.dll"), "jre\\bin\\client\\jvm.dll");
    app.write("jre\\bin\\java.dll", "the runtime's marker file\r\n");
    app.write("MyApp.ini", "[Product Information]\r\nUpgrade Code=" + code + "\r\n");
    std::string record = app.file("record.txt");
    DWORD exitCode =
        runToEnd(exe, "MyApp -nosplash", {{"TESTVM_RECORD", record}, {"APPDATA", app.makeFolder("appdata")}});
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(linesAfter(readFile(record), "arg: "), (std::vector<std::string>{"-nosplash", "from-the-block"}));
}

// The Upgrade Code outside ASCII: given to kesto-brand.exe as Windows gives
// any argument (wide), hashed in the code page the launcher reads its
// settings file in. The branded launcher deciphers its block beside a
// settings file that holds the code in that code page (1252 here, 932 in
// the brand.cp932 run).
TEST(BrandedLauncherWithSettings, ANonAsciiUpgradeCodeReadsInTheUsersCodePage) {
    char expected[16];
    if (GetEnvironmentVariableA("KESTO_EXPECT_ACP", expected, sizeof expected))
        ASSERT_EQ(std::to_string(GetACP()), expected) << "the locale did not set the code page";
    std::wstring code;
    if (GetACP() == 1252)
        code = L"{\u00C4pfel-\u00DF}";
    else if (GetACP() == 932)
        code = L"{\u65E5\u672C\u8A9E}";
    else
        GTEST_SKIP() << "a code for code page " << GetACP() << " is not in this test";
    ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll"))) << "the test VM is not built";

    TempFolder app;
    std::string classes = app.makeFolder("classes");
    app.write("classes\\app\\Main.testclass", "print-args\n");
    std::string settings = app.write("settings.ini",
                                     "[Java Runtime Environment]\nMain Class=app.Main\n[Class Path]\n"
                                     "Class Path=" +
                                         classes + "\n[Application]\nCmd=from-the-block\n");
    std::string exe = app.file("MyApp.exe");
    auto wide = [](const std::string& ansi) {
        std::wstring w(ansi.size(), L'\0');
        w.resize(MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), &w[0], int(w.size())));
        return w;
    };
    // A tool started with a wide command line, as Explorer or a build script would.
    auto runWide = [&](const std::string& tool, std::wstring commandLine) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::wstring path = wide(tool);
        if (!CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
            return DWORD(0xFFFF);
        DWORD code = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0 ? 1 : 0xFFFE;
        if (code == 1) GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return code;
    };
    const std::wstring codeOptions = L" --upgrade-code \"" + code + L"\" --code-page " + std::to_wstring(GetACP());
    ASSERT_EQ(runWide(buildFile("tools\\brand\\kesto-brand.exe"), L"kesto-brand \"" + wide(launcherFile()) + L"\" \"" +
                                                                      wide(exe) + L"\" --embed \"" + wide(settings) +
                                                                      L"\"" + codeOptions),
              0u);
    // kesto-embed reads its arguments by the same rule: the same block.
    std::string block = app.file("block.bin");
    ASSERT_EQ(runWide(buildFile("tools\\embed\\kesto-embed.exe"),
                      L"kesto-embed" + codeOptions + L" \"" + wide(settings) + L"\" \"" + wide(block) + L"\""),
              0u);
    {
        UniqueLibrary module = openAsData(exe);
        ASSERT_TRUE(module.get());
        EXPECT_EQ(resourceBytes(module.get(), MAKEINTRESOURCEA(10), MAKEINTRESOURCEA(8000),
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)),
                  readFile(block));
    }

    app.copy(buildFile("testvm\\jvm.dll"), "jre\\bin\\client\\jvm.dll");
    app.write("jre\\bin\\java.dll", "the runtime's marker file\r\n");
    int size = WideCharToMultiByte(CP_ACP, 0, code.data(), int(code.size()), nullptr, 0, nullptr, nullptr);
    std::string ansiCode(size_t(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, code.data(), int(code.size()), &ansiCode[0], size, nullptr, nullptr);
    ASSERT_EQ(ansiCode.find('?'), std::string::npos);
    app.write("MyApp.ini", "[Product Information]\r\nUpgrade Code=" + ansiCode + "\r\n");
    std::string record = app.file("record.txt");
    DWORD exitCode =
        runToEnd(exe, "MyApp -nosplash", {{"TESTVM_RECORD", record}, {"APPDATA", app.makeFolder("appdata")}});
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(linesAfter(readFile(record), "arg: "), (std::vector<std::string>{"-nosplash", "from-the-block"}));
}

}  // namespace
