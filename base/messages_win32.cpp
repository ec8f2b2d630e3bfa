#include "base/messages.h"

#include <windows.h>

std::string loadString(unsigned id) {
    // LoadStringA cannot report the length up front: grow until it fits.
    std::string buffer(256, '\0');
    for (;;) {
        int length = LoadStringA(GetModuleHandleA(nullptr), id, &buffer[0], static_cast<int>(buffer.size()));
        if (length <= 0) return std::string();
        if (static_cast<std::size_t>(length) < buffer.size() - 1) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        buffer.assign(buffer.size() * 2, '\0');
    }
}

bool isConsoleLauncher() {
    const char* image = reinterpret_cast<const char*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

void writeStandardErrorLine(const std::string& text) {
    // Never a box: a script or CI job that started the console launcher
    // has no one to click it. A line that cannot be written (standard
    // error closed, a broken pipe, a full disk) is left unsaid; the exit
    // code still tells.
    std::string line = standardErrorLine(text);
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (error && error != INVALID_HANDLE_VALUE)
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void showErrorBox(void* owner, const std::string& text) {
    // No caption of its own: the box shows the system's default caption.
    MessageBoxA(static_cast<HWND>(owner), text.c_str(), nullptr, MB_OK | MB_ICONERROR);
}
