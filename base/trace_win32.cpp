#include "base/trace.h"

#include <windows.h>

#include "base/environment_variable.h"

namespace {

std::uint64_t asNumber(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Every line is written through at once, so a start that ends abruptly
// (a crash, System.exit) keeps what it traced. The file is closed by the
// end of the process.
class FileTraceSink : public TraceSink {
public:
    FileTraceSink(HANDLE file, std::uint64_t processStart) : file_(file), processStart_(processStart) {}

    void write(const std::string& line) override {
        // Callers trace between a failing call and their report of its
        // error: the write must leave that error as it found it.
        DWORD callersError = GetLastError();
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        std::uint64_t elapsed = asNumber(now) > processStart_ ? (asNumber(now) - processStart_) / 10000 : 0;
        std::string text = traceLinePrefix(static_cast<std::uint32_t>(elapsed), GetCurrentThreadId()) + line + "\r\n";
        DWORD written = 0;
        WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        SetLastError(callersError);
    }

private:
    HANDLE file_;
    std::uint64_t processStart_;
};

// The first bytes of the open file, at most kTraceFileHeadSize.
bool readHead(HANDLE file, std::string& head) {
    char buffer[kTraceFileHeadSize];
    DWORD read = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) return false;
    head.assign(buffer, read);
    return true;
}

}  // namespace

void openTrace() {
    std::string path = environmentVariable("KESTO_TRACE");
    if (path.empty()) return;
    // A common first try: the user's temporary folder has room for it.
    if (path == "1") {
        char folder[MAX_PATH + 1];
        DWORD length = GetTempPathA(MAX_PATH + 1, folder);
        if (length == 0 || length > MAX_PATH) return;
        path.assign(folder, length);
        if (path.back() != '\\') path += '\\';
        path += "kesto-trace.txt";
    }
    // A pipe, console or device is written, never read: a read would wait
    // for as long as the other end likes. Only a disk file is recognised by
    // its first bytes; FILE_APPEND_DATA for its writes, so every line lands
    // at the end, also when several starts trace into one file.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    if (GetFileType(file) == FILE_TYPE_DISK) {
        CloseHandle(file);
        file = CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        std::string head;
        // Asked again: the name may have been given to a pipe in between.
        if (GetFileType(file) != FILE_TYPE_DISK || !readHead(file, head) || !isTraceFileHead(head)) {
            CloseHandle(file);
            return;
        }
    }
    FILETIME creation, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exited, &kernel, &user)) GetSystemTimeAsFileTime(&creation);
    // Lives until the process ends, like the file.
    setTraceSink(new FileTraceSink(file, asNumber(creation)));

    char module[MAX_PATH + 1] = "";
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    // Local date and time as 2026-12-18 17:09:42: pictures of digits only, so
    // the locale's names and formats play no part.
    char date[16] = "", time[16] = "";
    GetDateFormatA(LOCALE_SYSTEM_DEFAULT, 0, nullptr, "yyyy'-'MM'-'dd", date, sizeof date);
    GetTimeFormatA(LOCALE_SYSTEM_DEFAULT, 0, nullptr, "HH':'mm':'ss", time, sizeof time);
    trace("start", {module, " at ", date, " ", time, ", process ", traceNumber(GetCurrentProcessId()),
                    ", ANSI code page ", traceNumber(GetACP())});
}
