#pragma once
// Starting programs as a user would, for the Windows-side tests: a fresh
// folder with the exe copied under a chosen name, a raw command line, extra
// environment, bounded waits.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "base/win32/glue_handles.h"

// A Unix path of the build machine as Wine's Z: drive shows it.
std::string windowsPath(const std::string& unixPath);
// A file of the build folder (KESTO_TEST_BIN_DIR), as a Windows path.
std::string buildFile(const std::string& relative);
// The launcher exe of this build (kesto.exe or kesto64.exe), as a Windows path.
std::string launcherFile();

std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

// A new, empty folder under the temporary folder, removed with everything
// in it when the object goes.
class TempFolder {
public:
    TempFolder();
    // A fresh folder inside `parent` (made when missing) instead of the
    // temporary folder.
    explicit TempFolder(const std::string& parent);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Full path without a trailing backslash.
    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "\\" + relative; }
    // Writes a file (creating the folders on its way) and answers its path.
    std::string write(const std::string& relative, const std::string& content) const;
    // Creates a folder (and its parents) and answers its path.
    std::string makeFolder(const std::string& relative) const;
    // Copies a file into the folder under `relative` and answers its path.
    std::string copy(const std::string& source, const std::string& relative) const;

private:
    std::string path_;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // ends the process if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `exe` with the raw `commandLine` (used as it stands, quotes and
    // all), in `workingDir` (empty: the exe's folder), with the current
    // environment plus `extraEnv` (a value replaces the variable of that name).
    bool start(const std::string& exe, const std::string& commandLine,
               const std::map<std::string, std::string>& extraEnv = {}, const std::string& workingDir = std::string());
    // The same with a wide command line, for arguments outside the ANSI
    // code page.
    bool start(const std::string& exe, const std::wstring& commandLine,
               const std::map<std::string, std::string>& extraEnv = {});
    // Standard input, output and error for the next start (inheritable
    // handles; null for none).
    void standardHandles(HANDLE in, HANDLE out, HANDLE err) {
        stdIn_ = in;
        stdOut_ = out;
        stdErr_ = err;
    }
    // The next (narrow) start leaves the first thread suspended until resume().
    void startSuspended() { suspended_ = true; }
    bool resume() {
        suspended_ = false;
        bool resumed = thread_ && ResumeThread(thread_.get()) != static_cast<DWORD>(-1);
        thread_.reset();
        return resumed;
    }
    // Waits at most `ms`; true when the process has ended.
    bool wait(DWORD ms);
    DWORD exitCode() const;
    DWORD id() const { return id_; }
    DWORD threadId() const { return threadId_; }  // its first thread
    HANDLE handle() const { return process_.get(); }

private:
    bool launch(const std::string& exe, char* narrowLine, wchar_t* wideLine,
                const std::map<std::string, std::string>& extraEnv, const std::string& workingDir);

    UniqueKernelHandle process_;
    UniqueKernelHandle thread_;  // while suspended
    bool suspended_ = false;
    DWORD id_ = 0;
    DWORD threadId_ = 0;
    HANDLE stdIn_ = nullptr;
    HANDLE stdOut_ = nullptr;
    HANDLE stdErr_ = nullptr;
};

// The file names of the modules loaded in process `pid` right now, lower case.
std::vector<std::string> loadedModules(DWORD pid);
// Whether process `pid` has the module `name` (any case) loaded right now.
bool loadsModule(DWORD pid, const std::string& name);

// Starts, waits at most `ms` and answers the exit code; fails the current
// test (and answers 0xDEADBEEF) when the process does not start or end.
DWORD runToEnd(const std::string& exe, const std::string& commandLine,
               const std::map<std::string, std::string>& extraEnv = {}, DWORD ms = 20000);
