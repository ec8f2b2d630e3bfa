#pragma once
// Code page 1252 as the system's ANSI code page would decode it, for
// feeding launcher text with characters outside ASCII to a VM on the host.
#include "vmhost/java_string.h"

class Windows1252Decoder : public TextDecoder {
public:
    bool toUtf16(const std::string& text, std::vector<jchar>& utf16) const override {
        // 0x80-0x9F differ from Latin-1; the five unassigned bytes map to the
        // C1 controls, as MultiByteToWideChar maps them.
        static const jchar high[32] = {
            0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
        };
        utf16.clear();
        for (char c : text) {
            unsigned char byte = static_cast<unsigned char>(c);
            utf16.push_back(byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : byte);
        }
        return true;
    }
};
