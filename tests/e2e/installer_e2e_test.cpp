// The example installer (examples/installer/demo.nsi), built by makensis
// with this build's launcher: installed silently, its file type opened
// through the shell while the application runs, and uninstalled.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <vector>

#include "base/win32/glue_handles.h"
#include "support/process.h"
#include "support/text_lines.h"

namespace {

using Strings = std::vector<std::string>;

constexpr DWORD kBound = 30000;  // ms: no wait of this test is longer

const char kExtension[] = ".kdemo";
const char kFileType[] = "Demo.Document";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";

// The default (empty name) or named string value of a key; `found` false
// when the key or the value is not there.
std::string registryString(HKEY root, const std::string& path, const char* name, bool& found) {
    found = false;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return std::string();
    UniqueRegistryKey key(opened);
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::string();
    std::string value(size, '\0');
    if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value[0]), &size) != ERROR_SUCCESS)
        return std::string();
    value.resize(std::min<std::size_t>(size, value.size()));
    while (!value.empty() && value.back() == '\0') value.pop_back();
    found = true;
    return value;
}

bool keyExists(HKEY root, const std::string& path) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// Deletes `path` with its subkeys (the headers of this target predate RegDeleteTree).
void deleteKeyTree(HKEY root, const std::string& path) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &opened) != ERROR_SUCCESS) return;
    std::vector<std::string> subkeys;
    {
        UniqueRegistryKey key(opened);
        char name[256];
        for (DWORD i = 0;; ++i) {
            DWORD size = sizeof name;
            if (RegEnumKeyExA(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            subkeys.emplace_back(name, size);
        }
    }
    for (const std::string& subkey : subkeys) deleteKeyTree(root, path + "\\" + subkey);
    RegDeleteKeyA(root, path.c_str());
}

// Leaves the prefix as it was whatever the test did: the keys the
// installer writes, the variables the test set, a process still running.
struct Cleanup {
    std::vector<HANDLE> processes;
    ~Cleanup() {
        for (HANDLE process : processes) {
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process, 1);
                WaitForSingleObject(process, kBound);
            }
            CloseHandle(process);
        }
        deleteKeyTree(HKEY_CLASSES_ROOT, kExtension);
        deleteKeyTree(HKEY_CLASSES_ROOT, kFileType);
        deleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey);
        for (const char* name : {"TESTVM_RECORD", "APPDATA", "KESTO_TRACE"}) SetEnvironmentVariableA(name, nullptr);
    }
};

// Opens `document` as Explorer would (the "open" verb of its file type) and
// answers the process started for it, or null.
HANDLE openDocument(const std::string& document) {
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = document.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&info)) return nullptr;
    return info.hProcess;
}

// The NSIS uninstaller copies itself to the temporary folder, starts the
// copy and ends: wait for the processes it started as well.
bool waitForProcessAndChildren(HANDLE process, DWORD pid) {
    if (WaitForSingleObject(process, kBound) != WAIT_OBJECT_0) return false;
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    std::vector<DWORD> children;
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry))
        if (entry.th32ParentProcessID == pid) children.push_back(entry.th32ProcessID);
    for (DWORD child : children) {
        UniqueKernelHandle handle(OpenProcess(SYNCHRONIZE, FALSE, child));
        if (handle && WaitForSingleObject(handle.get(), kBound) != WAIT_OBJECT_0) return false;
    }
    return true;
}

// Waits until the record holds `line` `count` times.
bool waitForLine(const std::string& record, const std::string& line, std::size_t count = 1) {
    for (DWORD waited = 0; waited <= kBound; waited += 20) {
        Strings lines = textLines(readFile(record));
        if (static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line)) >= count) return true;
        Sleep(20);
    }
    return false;
}

// The arguments of the first call recorded after `event` ("main-entered", ...).
Strings argumentsOf(const std::string& record, const std::string& event) {
    Strings lines = textLines(readFile(record));
    auto at = std::find(lines.begin(), lines.end(), "event: " + event);
    Strings args;
    if (at == lines.end() || ++at == lines.end() || at->rfind("args: ", 0) != 0) return args;
    std::size_t n = std::stoul(at->substr(6));
    for (++at; at != lines.end() && args.size() < n; ++at)
        if (at->rfind("arg: ", 0) == 0) args.push_back(at->substr(5));
    return args;
}

TEST(ExampleInstaller, RegistersItsFileTypeWhoseDocumentsReachTheRunningApplicationAndUninstallsCleanly) {
    const std::string setup = buildFile("e2e\\installer\\demo-setup.exe");
    ASSERT_TRUE(fileExists(setup)) << "the example installer was not built (is makensis installed?)";
    ASSERT_TRUE(fileExists(buildFile("testvm\\jvm.dll"))) << "the test VM is not built";
    ASSERT_FALSE(keyExists(HKEY_CLASSES_ROOT, kExtension)) << "a file type of an earlier run is still registered";

    Cleanup cleanup;
    TempFolder work;
    const std::string installDir = work.file("Demo App");
    const std::string exe = installDir + "\\demo.exe";
    ASSERT_EQ(runToEnd(setup, "\"" + setup + "\" /S /D=" + installDir, {}, kBound), 0u);

    for (const char* file : {"demo.exe", "demo.ini", "demo.jar", "uninstall.exe"})
        EXPECT_TRUE(fileExists(installDir + "\\" + file)) << file;
    bool found = false;
    EXPECT_EQ(registryString(HKEY_CLASSES_ROOT, kExtension, "", found), kFileType);
    EXPECT_TRUE(found);
    EXPECT_EQ(registryString(HKEY_CLASSES_ROOT, std::string(kFileType) + "\\shell\\open\\command", "", found),
              "\"" + exe + "\" \"%1\"");
    EXPECT_TRUE(found);
    EXPECT_EQ(registryString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", found),
              "\"" + installDir + "\\uninstall.exe\"");
    EXPECT_TRUE(found);

    // What a runtime and the application's classes would be: the test VM as
    // a private runtime and its script class beside the jar.
    work.copy(buildFile("testvm\\jvm.dll"), "Demo App\\jre\\bin\\client\\jvm.dll");
    work.write("Demo App\\jre\\bin\\java.dll", "the runtime's marker file\r\n");
    work.write("Demo App\\classes\\app\\Main.testclass", "secondary-main\nthread 60000\n");
    const std::string record = work.file("record.txt");
    SetEnvironmentVariableA("TESTVM_RECORD", record.c_str());
    SetEnvironmentVariableA("APPDATA", work.makeFolder("appdata").c_str());
    SetEnvironmentVariableA("KESTO_TRACE", work.file("trace.txt").c_str());

    const std::string first = work.write("docs\\first.kdemo", "one\r\n");
    const std::string second = work.write("docs\\second document.kdemo", "two\r\n");
    HANDLE running = openDocument(first);
    ASSERT_NE(running, nullptr) << "ShellExecuteEx failed: " << GetLastError();
    cleanup.processes.push_back(running);
    ASSERT_TRUE(waitForLine(record, "event: main-returned")) << readFile(work.file("trace.txt"));
    EXPECT_EQ(argumentsOf(record, "main-entered"), Strings{first});

    HANDLE later = openDocument(second);
    ASSERT_NE(later, nullptr) << "ShellExecuteEx failed: " << GetLastError();
    cleanup.processes.push_back(later);
    ASSERT_TRUE(waitForLine(record, "event: secondary-main-entered")) << readFile(work.file("trace.txt"));
    EXPECT_EQ(argumentsOf(record, "secondary-main-entered"), Strings{second});
    ASSERT_EQ(WaitForSingleObject(later, kBound), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(later, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(WaitForSingleObject(running, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the application ended when the second document was opened";

    // The application ends; the files the test added go before the uninstaller runs.
    TerminateProcess(running, 0);
    ASSERT_EQ(WaitForSingleObject(running, kBound), WAIT_OBJECT_0);
    for (const char* file : {"jre\\bin\\client\\jvm.dll", "jre\\bin\\java.dll", "classes\\app\\Main.testclass"})
        ASSERT_TRUE(DeleteFileA((installDir + "\\" + file).c_str())) << file;
    for (const char* folder : {"jre\\bin\\client", "jre\\bin", "jre", "classes\\app", "classes"})
        ASSERT_TRUE(RemoveDirectoryA((installDir + "\\" + folder).c_str())) << folder;

    ChildProcess uninstaller;
    const std::string uninstall = installDir + "\\uninstall.exe";
    ASSERT_TRUE(uninstaller.start(uninstall, "\"" + uninstall + "\" /S"));
    ASSERT_TRUE(waitForProcessAndChildren(uninstaller.handle(), uninstaller.id()));
    EXPECT_EQ(uninstaller.exitCode(), 0u);

    EXPECT_EQ(GetFileAttributesA(installDir.c_str()), INVALID_FILE_ATTRIBUTES) << "the install folder is left";
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, kExtension));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, kFileType));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

}  // namespace
