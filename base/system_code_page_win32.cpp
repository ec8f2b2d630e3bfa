#include "base/system_code_page.h"

#include <windows.h>

#include <string>

namespace {

CodePage querySystemCodePage() {
    CodePage cp;
    CPINFO info{};
    if (GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1) {
        for (int r = 0; r + 1 < MAX_LEADBYTES && (info.LeadByte[r] || info.LeadByte[r + 1]); r += 2) {
            for (int b = info.LeadByte[r]; b <= info.LeadByte[r + 1]; ++b) cp.leadByte[b] = true;
        }
    }
    const LCID locale = GetThreadLocale();
    if (info.MaxCharSize <= 1) {
        // One call for all bytes: in a single-byte code page each byte is one character.
        char bytes[256];
        WORD types[256] = {};
        for (int b = 0; b < 256; ++b) bytes[b] = static_cast<char>(b);
        if (GetStringTypeA(locale, CT_CTYPE1, bytes + 1, 255, types + 1)) {
            for (int b = 1; b < 256; ++b) cp.space[b] = (types[b] & C1_SPACE) != 0;
            return cp;
        }
    } else {
        // Byte by byte, so that a lead byte cannot pair up with its neighbour.
        bool ok = true;
        for (int b = 1; b < 256 && ok; ++b) {
            if (cp.leadByte[b]) continue;
            char c = static_cast<char>(b);
            WORD type = 0;
            ok = GetStringTypeA(locale, CT_CTYPE1, &c, 1, &type) != 0;
            cp.space[b] = (type & C1_SPACE) != 0;
        }
        if (ok) return cp;
    }
    cp.space = CodePage::singleByte().space;
    return cp;
}

}  // namespace

const CodePage& systemCodePage() {
    static const CodePage cp = querySystemCodePage();
    return cp;
}

bool exactAnsiName(const wchar_t* name, std::string& ansi) {
    BOOL lossy = FALSE;
    int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) return false;
    std::string text(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, &text[0], size, nullptr, &lossy) != size || lossy)
        return false;
    text.resize(static_cast<std::size_t>(size - 1));
    ansi = std::move(text);
    return true;
}
