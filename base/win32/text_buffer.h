#pragma once
// The call-twice pattern of the text-returning Win32 functions that answer
// the size they need when the buffer is too small.
#include <windows.h>

#include <string>

// `call(buffer, size)` fills `buffer` (of `size` characters) and answers 0 on
// failure, the size it needs (terminating zero included) when `size` is too
// small, or a number up to `size` on success; the text then ends at its
// first zero. It is first called with no buffer to learn the size, and again
// when the text grew between the calls. False on failure; `text` is then
// unchanged.
template <class Call>
bool readGrowingText(Call call, std::string& text) {
    DWORD size = call(nullptr, 0);
    for (int round = 0; round < 4 && size != 0; ++round) {
        // One byte more than asked: the ANSI forms have been known to count
        // one short on double-byte systems.
        std::string buffer(size + 1, '\0');
        DWORD answer = call(&buffer[0], size + 1);
        if (answer == 0) return false;
        if (answer <= size + 1) {
            buffer.resize(lstrlenA(buffer.c_str()));
            text = std::move(buffer);
            return true;
        }
        size = answer;
    }
    return false;
}
