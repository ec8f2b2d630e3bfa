#include "base/start_marks.h"

#include <windows.h>

#include "base/environment_variable.h"
#include "base/win32/glue_handles.h"

namespace {

std::int64_t performanceCounter() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

}  // namespace

void openStartMarks() {
    // Only the presence is tested here: the path is read again at the end,
    // so an untimed start keeps no text for it.
    if (GetEnvironmentVariableA("KESTO_START_MARKS", nullptr, 0) == 0) return;
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return;
    startMarkClock.marks.frequency = frequency.QuadPart;
    startMarkClock.read = performanceCounter;
    startMarkClock.marks.entry = performanceCounter();
}

void writeStartMarks() {
    if (!startMarkClock.read) return;
    startMarkClock.marks.exit = performanceCounter();
    const std::string path = environmentVariable("KESTO_START_MARKS");
    if (path.empty()) return;
    UniqueFileHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    const std::string text = formatStartMarks(startMarkClock.marks);
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
