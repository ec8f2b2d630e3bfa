#include "support/process.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

std::string windowsPath(const std::string& unixPath) {
    std::string out = "Z:";
    for (char c : unixPath) out += c == '/' ? '\\' : c;
    return out;
}

std::string buildFile(const std::string& relative) {
    return windowsPath(std::string(KESTO_TEST_BIN_DIR) + "/" + relative);
}

std::string launcherFile() { return buildFile(KESTO_LAUNCHER_FILE); }

std::string readFile(const std::string& path) {
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
    if (!file) return std::string();
    std::string content;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) content.append(chunk, got);
    return content;
}

bool writeFile(const std::string& path, const std::string& content) {
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
           written == content.size();
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {

void makeFolders(const std::string& path) {
    for (std::size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    }
}

void removeTree(const std::string& path) {
    WIN32_FIND_DATAA data;
    UniqueFindHandle find(FindFirstFileA((path + "\\*").c_str(), &data));
    if (find) {
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(child);
            else {
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(find.get(), &data));
    }
    find.reset();
    RemoveDirectoryA(path.c_str());
}

}  // namespace

TempFolder::TempFolder() : TempFolder(std::string()) {}

TempFolder::TempFolder(const std::string& parent) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string base = temp;
    if (!parent.empty()) {
        makeFolders(parent);
        base = parent + "\\";
    }
    static LONG counter = 0;
    for (;;) {
        path_ = base + "kesto-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(InterlockedIncrement(&counter)) + "-" + std::to_string(GetTickCount());
        if (CreateDirectoryA(path_.c_str(), nullptr)) break;
    }
}

TempFolder::~TempFolder() { removeTree(path_); }

std::string TempFolder::write(const std::string& relative, const std::string& content) const {
    std::string path = file(relative);
    std::size_t slash = path.find_last_of('\\');
    makeFolders(path.substr(0, slash));
    EXPECT_TRUE(writeFile(path, content)) << "cannot write " << path;
    return path;
}

std::string TempFolder::makeFolder(const std::string& relative) const {
    std::string path = file(relative);
    makeFolders(path);
    return path;
}

std::string TempFolder::copy(const std::string& source, const std::string& relative) const {
    std::string path = file(relative);
    makeFolders(path.substr(0, path.find_last_of('\\')));
    EXPECT_TRUE(CopyFileA(source.c_str(), path.c_str(), FALSE)) << "cannot copy " << source << " to " << path;
    return path;
}

ChildProcess::~ChildProcess() {
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.get(), 0xDEAD);
        WaitForSingleObject(process_.get(), 5000);
    }
}

bool ChildProcess::start(const std::string& exe, const std::string& commandLine,
                         const std::map<std::string, std::string>& extraEnv, const std::string& workingDir) {
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    return launch(exe, line.data(), nullptr, extraEnv, workingDir);
}

bool ChildProcess::start(const std::string& exe, const std::wstring& commandLine,
                         const std::map<std::string, std::string>& extraEnv) {
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    return launch(exe, nullptr, line.data(), extraEnv, std::string());
}

bool ChildProcess::launch(const std::string& exe, char* narrowLine, wchar_t* wideLine,
                          const std::map<std::string, std::string>& extraEnv, const std::string& workingDir) {
    // Environment block: the current one with the extra variables replacing
    // those of the same name (compared ignoring case, as Windows does).
    std::map<std::string, std::string> merged;
    std::map<std::string, std::string> names;  // upper-case name -> spelling
    if (char* block = GetEnvironmentStringsA()) {
        for (char* p = block; *p; p += strlen(p) + 1) {
            std::string entry = p;
            std::size_t eq = entry.find('=', 1);
            if (eq == std::string::npos) continue;
            std::string name = entry.substr(0, eq);
            std::string upper = name;
            CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
            names[upper] = name;
            merged[upper] = entry.substr(eq + 1);
        }
        FreeEnvironmentStringsA(block);
    }
    for (const auto& [name, value] : extraEnv) {
        std::string upper = name;
        CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
        names[upper] = name;
        merged[upper] = value;
    }
    std::string env;
    for (const auto& [upper, value] : merged) env += names[upper] + "=" + value + '\0';
    env += '\0';

    std::string dir = workingDir;
    if (dir.empty()) dir = exe.substr(0, exe.find_last_of('\\'));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    const bool redirected = stdIn_ || stdOut_ || stdErr_;
    if (redirected) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = stdIn_;
        startup.hStdOutput = stdOut_;
        startup.hStdError = stdErr_;
    }
    PROCESS_INFORMATION info{};
    BOOL started = FALSE;
    // Under a loaded machine Wine now and then fails to bring a new process
    // up at all (seen with the 64-bit prefix: the call fails at once, the
    // program never ran); such a start is made again, a failure that stays
    // is the test's.
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0)
            std::fprintf(stderr, "process: starting %s failed (error %lu); again\n", exe.c_str(),
                         static_cast<unsigned long>(GetLastError()));
        if (wideLine) {
            // The application name and the folder hold ASCII only in these tests.
            std::wstring wideExe(exe.begin(), exe.end());
            std::wstring wideDir(dir.begin(), dir.end());
            STARTUPINFOW wideStartup{};
            wideStartup.cb = sizeof wideStartup;
            wideStartup.dwFlags = startup.dwFlags;
            wideStartup.hStdInput = startup.hStdInput;
            wideStartup.hStdOutput = startup.hStdOutput;
            wideStartup.hStdError = startup.hStdError;
            started = CreateProcessW(wideExe.c_str(), wideLine, nullptr, nullptr, redirected, 0, &env[0],
                                     wideDir.c_str(), &wideStartup, &info);
        } else {
            started = CreateProcessA(exe.c_str(), narrowLine, nullptr, nullptr, redirected,
                                     suspended_ ? CREATE_SUSPENDED : 0, &env[0], dir.c_str(), &startup, &info);
        }
    }
    if (!started) {
        std::fprintf(stderr, "process: starting %s failed (error %lu)\n", exe.c_str(),
                     static_cast<unsigned long>(GetLastError()));
        return false;
    }
    if (suspended_)
        thread_.reset(info.hThread);
    else
        CloseHandle(info.hThread);
    process_.reset(info.hProcess);
    id_ = info.dwProcessId;
    threadId_ = info.dwThreadId;
    return true;
}

bool ChildProcess::wait(DWORD ms) { return WaitForSingleObject(process_.get(), ms) == WAIT_OBJECT_0; }

DWORD ChildProcess::exitCode() const {
    DWORD code = 0xDEADBEEF;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

DWORD runToEnd(const std::string& exe, const std::string& commandLine,
               const std::map<std::string, std::string>& extraEnv, DWORD ms) {
    ChildProcess child;
    if (!child.start(exe, commandLine, extraEnv)) {
        ADD_FAILURE() << "cannot start " << exe << " (error " << GetLastError() << ")";
        return 0xDEADBEEF;
    }
    if (!child.wait(ms)) {
        ADD_FAILURE() << exe << " did not end within " << ms << " ms";
        return 0xDEADBEEF;
    }
    return child.exitCode();
}

std::vector<std::string> loadedModules(DWORD pid) {
    std::vector<std::string> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snapshot == INVALID_HANDLE_VALUE) return names;
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
        std::string name = entry.szModule;
        CharLowerBuffA(&name[0], static_cast<DWORD>(name.size()));
        names.push_back(name);
    }
    CloseHandle(snapshot);
    return names;
}

bool loadsModule(DWORD pid, const std::string& name) {
    std::string lower = name;
    CharLowerBuffA(&lower[0], static_cast<DWORD>(lower.size()));
    for (const std::string& module : loadedModules(pid))
        if (module == lower) return true;
    return false;
}
