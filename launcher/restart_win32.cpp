#include "launcher/restart.h"

#include <windows.h>

#include <algorithm>

#include "base/trace.h"
#include "launcher/launcher.h"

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
    if (tracing()) trace("restart", "the VM ends the process abnormally");
    std::int32_t status = 0;
    if (restartProgram(*armedLauncher, status)) ExitProcess(static_cast<UINT>(status));
}

}  // namespace

void armRestart(Launcher& launcher, const std::string& modulePath) {
    RestartPlan& plan = launcher.restart;
    plan.armed = true;
    plan.modulePath = modulePath;
    static_assert(sizeof(WCHAR) == sizeof(char16_t), "UTF-16 code units");
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    plan.directory.assign(size, u'\0');
    plan.directory.resize(GetCurrentDirectoryW(size, reinterpret_cast<WCHAR*>(&plan.directory[0])));
    if (WCHAR* block = GetEnvironmentStringsW()) {
        const WCHAR* end = block;
        while (end[0] || end[1]) ++end;
        plan.environment.assign(reinterpret_cast<const char16_t*>(block), end - block + 2);
        FreeEnvironmentStringsW(block);
    }
    armedLauncher = &launcher;
    if (!launcher.settings.restartExitCodes.empty()) launcher.vm.exitHook = exitHook;
    if (launcher.settings.restartOnCrash) launcher.vm.abortHook = abortHook;
}

bool restartsOn(const Launcher& launcher, std::int32_t code) {
    const std::vector<std::int32_t>& codes = launcher.settings.restartExitCodes;
    const bool listed = std::find(codes.begin(), codes.end(), code) != codes.end();
    if (tracing()) trace("restart", {"the application ends with ", traceNumber(code), listed ? ": a restart code" : ""});
    return listed;
}

bool restartProgram(Launcher& launcher, std::int32_t& code) {
    RestartPlan& plan = launcher.restart;
    char history[64];
    DWORD length = GetEnvironmentVariableA(kRestartHistoryVariable, history, sizeof history);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const std::uint64_t seconds = ((std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10000000u;
    std::string next;
    if (!nextRestartHistory(std::string(history, length < sizeof history ? length : 0), seconds, next)) {
        if (tracing()) trace("restart", "none: three restarts within a minute already; the exit code stands");
        return false;
    }
    std::u16string environment = environmentWith(plan.environment, kRestartHistoryVariable, next);
    std::u16string commandLine = reinterpret_cast<const char16_t*>(GetCommandLineW());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // Suspended until the channel names it; the program itself, whatever
    // the command line's first word says.
    std::u16string exe(32768, u'\0');
    if (!GetModuleFileNameW(nullptr, reinterpret_cast<WCHAR*>(&exe[0]), 32768) ||
        !CreateProcessW(reinterpret_cast<const WCHAR*>(exe.c_str()), reinterpret_cast<WCHAR*>(&commandLine[0]), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, &environment[0],
                        reinterpret_cast<const WCHAR*>(plan.directory.c_str()), &startup, &process)) {
        if (tracing()) trace("restart", {"the program cannot be started again: error ", traceNumber(GetLastError())});
        return false;
    }
    if (tracing()) trace("restart", {"started again as process ", traceNumber(process.dwProcessId)});
    handChannelTo(launcher.channel, plan.modulePath, process.dwProcessId);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    code = static_cast<std::int32_t>(status);
    if (tracing()) trace("restart", {"the new process ended with ", traceNumber(code)});
    return true;
}
