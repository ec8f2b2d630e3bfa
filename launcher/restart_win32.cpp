#include "launcher/restart.h"

#include <windows.h>

#include "base/decimal_text.h"
#include "base/trace.h"
#include "launcher/launcher.h"
#include "settings/settings_keys.h"

namespace {

// The VM calls the hooks with no context: the one launcher of the process.
Launcher* armedLauncher = nullptr;

// System.exit: the process ends with the new process's code instead.
void JNICALL exitHook(jint code) {
    std::int32_t status = code;
    if (restartsOn(*armedLauncher, status) && restartProgram(*armedLauncher, status))
        ExitProcess(static_cast<UINT>(status));
}

// A fatal error of the VM (its abort hook): after it the VM ends the process.
void JNICALL abortHook() {
    std::int32_t status = 0;
    if (restartProgram(*armedLauncher, status)) ExitProcess(static_cast<UINT>(status));
}

}  // namespace

namespace {

static_assert(sizeof(WCHAR) == sizeof(char16_t), "UTF-16 code units");
WCHAR* wide(char16_t* text) { return reinterpret_cast<WCHAR*>(text); }

std::uint64_t nowInSeconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return ((std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10000000u;
}

}  // namespace

void armRestart(Launcher& launcher, const std::string& modulePath) {
    RestartPlan& plan = launcher.restart;
    plan.armed = true;
    plan.modulePath = modulePath;
    char text[256];
    const DWORD length = GetEnvironmentVariableA(kRestartHistoryVariable, text, sizeof text);
    const std::uint64_t now = nowInSeconds();
    int count = 0;
    std::string history = recentRestarts(std::string(text, length < sizeof text ? length : 0), now, count);
    // Set before the environment is taken, so the new process inherits it.
    history = length > 0 ? history + decimalText(now) : "0";
    SetEnvironmentVariableA(kRestartHistoryVariable, history.c_str());
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    plan.directory = new char16_t[size + 1]();
    GetCurrentDirectoryW(size, wide(plan.directory));
    plan.environment = reinterpret_cast<char16_t*>(GetEnvironmentStringsW());
    armedLauncher = &launcher;
    if (!launcher.settings.restartExitCodes.empty()) launcher.vm.exitHook = exitHook;
    if (launcher.settings.restartOnCrash) launcher.vm.abortHook = abortHook;
}

bool restartsOn(const Launcher& launcher, std::int32_t code) {
    return listsExitCode(launcher.settings.restartExitCodes, code);
}

bool restartProgram(Launcher& launcher, std::int32_t& code) {
    RestartPlan& plan = launcher.restart;
    char text[256];
    const DWORD length = GetEnvironmentVariableA(kRestartHistoryVariable, text, sizeof text);
    int count = 0;
    recentRestarts(std::string(text, length < sizeof text ? length : 0), nowInSeconds(), count);
    if (count >= kRestartLimit) {
        if (tracing()) trace("restart", "none: three restarts within a minute already; the exit code stands");
        return false;
    }
    // Its own copy: the system may write into the command line it is given.
    const WCHAR* own = GetCommandLineW();
    WCHAR* commandLine = lstrcpyW(new WCHAR[lstrlenW(own) + 1], own);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // The program itself, whatever the command line's first word says;
    // suspended until the channel names it.
    WCHAR* exe = new WCHAR[32768];
    if (!GetModuleFileNameW(nullptr, exe, 32768) ||
        !CreateProcessW(exe, commandLine, nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                        plan.environment, wide(plan.directory), &startup, &process)) {
        if (tracing()) trace("restart", {"cannot start the program again: error ", traceNumber(GetLastError())});
        return false;
    }
    // The exit trace of this process shows the new one's code.
    if (tracing()) trace("restart", {"started again as process ", traceNumber(process.dwProcessId)});
    handChannelTo(launcher.channel, plan.modulePath, process.dwProcessId);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    code = static_cast<std::int32_t>(status);
    return true;
}
