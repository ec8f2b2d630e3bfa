#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "base/environment_variable.h"
#include "base/system_code_page.h"
#include "settings/settings_location.h"
#include "settings/start_settings.h"
#include "runtime/system_runtime_search.h"
#include "support/process.h"
#include "support/registered_runtimes.h"
#include "support/ui_automation.h"

namespace {

// A search as the launcher makes it for this test program: its criteria,
// and the VM library it found.
struct SearchedStart : RuntimeCriteria {
    std::string vmLibraryPath;
};

bool locateVmLibrary(SearchedStart& start) {
    StartSettings settings;
    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    settings.modulePath.assign(module, length);
    settingsFilePathFrom(systemCodePage(), settings.modulePath, settings.settingsPath);
    settings.appData = environmentVariable("APPDATA");
    settings.runtime = start;
    return locateVmLibrary(settings, start.vmLibraryPath);
}

// Real keys under HKEY_LOCAL_MACHINE and real runtime folders; the test
// binary's own folder holds no "bin\java.dll", so the private step finds
// nothing for the in-process searches.
class RegisteredRuntimeSearch : public ::testing::Test {
protected:
    RegisteredRuntimes registry;
    TempFolder folder;

    // A runtime folder (answered without a trailing "\") holding a VM
    // library for each kind given, and "bin\java.dll" for "java".
    std::string runtime(const std::string& name, std::initializer_list<const char*> kinds) {
        folder.makeFolder(name);
        for (std::string kind : kinds)
            folder.write(name + (kind == "java" ? "\\bin\\java.dll" : "\\bin\\" + kind + "\\jvm.dll"), "");
        return folder.file(name);
    }
};

TEST_F(RegisteredRuntimeSearch, ConfiguredFolderWithoutVmLibraryFallsThroughAndUnusableSubkeysAreSkipped) {
    std::string jre16 = runtime("jre16", {"client"});
    std::string novm = runtime("novm", {"java"});
    registry.add(RegisteredRuntimes::javaSoftJre, "1.8", nullptr);
    registry.add(RegisteredRuntimes::javaSoftJre, "1.7", novm.c_str());
    registry.add(RegisteredRuntimes::javaSoftJre, "1.6.0_10", jre16.c_str());

    SearchedStart launcher;
    launcher.jrePath = runtime("configured", {"java"});
    ASSERT_TRUE(locateVmLibrary(launcher));
    EXPECT_EQ(launcher.vmLibraryPath, jre16 + "\\bin\\client\\jvm.dll");
    EXPECT_EQ(launcher.jrePath, folder.file("configured"));
}

TEST_F(RegisteredRuntimeSearch, RelativeConfiguredFolderIsTakenFromTheWorkingDirectory) {
    runtime("work\\rt", {"hotspot"});
    registry.add(RegisteredRuntimes::javaSoftJre, "1.6", runtime("jre16", {"client"}).c_str());
    char previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.file("work").c_str()));
    SearchedStart launcher;
    launcher.jrePath = "rt";
    bool found = locateVmLibrary(launcher);
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(found);
    EXPECT_EQ(launcher.vmLibraryPath, "rt\\bin\\hotspot\\jvm.dll");
}

TEST_F(RegisteredRuntimeSearch, FavorServerTakesTheJdkServerVmOverAHigherClientOnlyJre) {
    runtime("jdk16\\jre", {"client", "server"});
    std::string jdkHome = folder.file("jdk16") + "\\";
    registry.add(RegisteredRuntimes::javaSoftJdk, "1.6.0_5", jdkHome.c_str());
    registry.add(RegisteredRuntimes::javaSoftJre, "1.7", runtime("jre17", {"client"}).c_str());

    SearchedStart launcher;
    launcher.jvmType = JvmType::FavorServer;
    ASSERT_TRUE(locateVmLibrary(launcher));
    EXPECT_EQ(launcher.vmLibraryPath, jdkHome + "jre\\bin\\server\\jvm.dll");

    SearchedStart plain;
    ASSERT_TRUE(locateVmLibrary(plain));
    EXPECT_EQ(plain.vmLibraryPath, folder.file("jre17\\bin\\client\\jvm.dll"));
}

TEST_F(RegisteredRuntimeSearch, JRockitKeysAreSearchedOnlyForThatProvider) {
    registry.add(RegisteredRuntimes::javaSoftJre, "1.5", runtime("jre15", {"client"}).c_str());
    registry.add(RegisteredRuntimes::jrockitJre, "1.6", runtime("rock16", {"jrockit"}).c_str());
    runtime("rockjdk17\\jre", {"jrockit"});
    registry.add(RegisteredRuntimes::jrockitJdk, "1.7", folder.file("rockjdk17").c_str());

    SearchedStart javaSoftOnly;
    ASSERT_TRUE(locateVmLibrary(javaSoftOnly));
    EXPECT_EQ(javaSoftOnly.vmLibraryPath, folder.file("jre15\\bin\\client\\jvm.dll"));

    // "VM Provider" "jrockit"
    SearchedStart jrockit;
    jrockit.javaSoftAllowed = jrockit.javaSoftPreferred = false;
    jrockit.jrockitAllowed = jrockit.jrockitPreferred = true;
    ASSERT_TRUE(locateVmLibrary(jrockit));
    EXPECT_EQ(jrockit.vmLibraryPath, folder.file("rockjdk17\\jre\\bin\\jrockit\\jvm.dll"));
    jrockit.maximumVersion.parse(CodePage::singleByte(), "1.6", 65535);
    ASSERT_TRUE(locateVmLibrary(jrockit));
    EXPECT_EQ(jrockit.vmLibraryPath, folder.file("rock16\\bin\\jrockit\\jvm.dll"));
}

// Nothing usable: the search asks the user last; a cancelled "JRE Not
// Found" dialog ends it with false and no VM library.
TEST_F(RegisteredRuntimeSearch, NothingFoundAsksTheUserAndFailsWhenCancelled) {
    registry.add(RegisteredRuntimes::javaSoftJre, "1.6", runtime("novm", {"java"}).c_str());
    SearchedStart launcher;
    launcher.jrePath = runtime("configured", {});
    std::string caption;
    std::thread user([&] {
        if (HWND dialog = waitForDialog(GetCurrentProcessId(), 15000)) {
            caption = inspectDialog(dialog).caption;
            pressButton(dialog, IDCANCEL);
        }
    });
    EXPECT_FALSE(locateVmLibrary(launcher));
    user.join();
    EXPECT_EQ(caption, "JRE Not Found");
    EXPECT_EQ(launcher.vmLibraryPath, "");
}

TEST_F(RegisteredRuntimeSearch, PrivateRuntimeBesideTheExecutableWinsOverTheRegistry) {
    std::string jre16 = runtime("jre16", {"client", "server"});
    registry.add(RegisteredRuntimes::javaSoftJre, "1.6", jre16.c_str());
    runtime("app", {"java", "client"});
    runtime("app2\\jre", {"java", "server"});
    // A VM library without "bin\java.dll" is no private runtime.
    runtime("app3", {"client"});
    runtime("app4\\runtime", {"java", "server"});
    runtime("app5\\jre", {"java", "client"});
    runtime("app5\\runtime", {"java", "server"});
    struct Case {
        const char* app;
        std::string expected;
    } cases[] = {
        {"app", folder.file("app\\bin\\client\\jvm.dll")},
        {"app2", folder.file("app2\\jre\\bin\\server\\jvm.dll")},
        {"app3", jre16 + "\\bin\\client\\jvm.dll"},
        {"app4", folder.file("app4\\runtime\\bin\\server\\jvm.dll")},
        {"app5", folder.file("app5\\jre\\bin\\client\\jvm.dll")},
    };
    const std::string out = folder.file("chosen.txt");
    for (const Case& c : cases) {
        std::string exe = folder.copy(buildFile("runtime_probe.exe"), std::string(c.app) + "\\probe.exe");
        DeleteFileA(out.c_str());
        EXPECT_EQ(runToEnd(exe, "probe", {{"RUNTIME_PROBE_FILE", out}}), 0u) << c.app;
        EXPECT_EQ(readFile(out), c.expected) << c.app;
    }
}

TEST_F(RegisteredRuntimeSearch, RegistryReaderAnswersSubkeysAndJavaHome) {
    std::string jreKey = std::string(RegisteredRuntimes::javaSoftJre) + "\\";
    std::string with = registry.add(RegisteredRuntimes::javaSoftJre, "1.6", "C:\\jre16");
    std::string without = registry.add(RegisteredRuntimes::javaSoftJre, "1.5", nullptr);
    RegistryReader& reader = systemRegistry();

    std::vector<std::string> names;
    ASSERT_TRUE(reader.subkeyNames(jreKey, names));
    EXPECT_EQ(names, (std::vector<std::string>{without, with}));
    EXPECT_FALSE(reader.subkeyNames("Software\\JavaSoft\\No Such Key\\", names));
    EXPECT_TRUE(names.empty());

    std::string value;
    ASSERT_TRUE(reader.readString(jreKey + with, "JavaHome", value));
    EXPECT_EQ(value, "C:\\jre16");
    EXPECT_FALSE(reader.readString(jreKey + without, "JavaHome", value));
    EXPECT_FALSE(reader.readString(jreKey + "no such subkey", "JavaHome", value));

    // A value of size 0 counts as absent; one without its final NUL is read whole.
    UniqueRegistryKey key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (jreKey + without).c_str(), 0, KEY_SET_VALUE, key.put()),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key.get(), "Empty", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 0), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key.get(), "Unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\jre15"), 8),
              ERROR_SUCCESS);
    EXPECT_FALSE(reader.readString(jreKey + without, "Empty", value));
    ASSERT_TRUE(reader.readString(jreKey + without, "Unterminated", value));
    EXPECT_EQ(value, "C:\\jre15");
}

TEST(SystemFileProbe, ExistsWhenASearchFindsThePath) {
    TempFolder folder;
    std::string dll = folder.write("bin\\client\\jvm.dll", "");
    FileProbe& files = systemFileProbe();
    EXPECT_TRUE(files.exists(dll));
    EXPECT_TRUE(files.exists(folder.file("bin\\client")));
    EXPECT_FALSE(files.exists(folder.file("bin\\server\\jvm.dll")));
    EXPECT_FALSE(files.exists(folder.file("bin\\client\\jvm.dll\\")));
}

}  // namespace
