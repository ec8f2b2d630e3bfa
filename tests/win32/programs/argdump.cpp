// Writes the launcher's argument list for its own command line to the file
// named by ARGDUMP_FILE, one argument per line in brackets.
#include <windows.h>

#include <string>

#include "base/command_line.h"

int main() {
    SetThreadLocale(GetSystemDefaultLCID());
    Arguments arguments = readCommandLine();
    char file[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("ARGDUMP_FILE", file, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 2;
    std::string out;
    for (const std::string& a : arguments.ansi) out += "[" + a + "]\n";
    HANDLE h = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    WriteFile(h, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
    CloseHandle(h);
    return static_cast<int>(arguments.ansi.size());
}
