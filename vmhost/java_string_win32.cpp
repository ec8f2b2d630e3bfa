#include "vmhost/java_string.h"

#include <windows.h>

#include <climits>

namespace {

class AnsiCodePageDecoder : public TextDecoder {
public:
    bool toUtf16(const std::string& text, std::vector<jchar>& utf16) const override {
        utf16.clear();
        if (text.empty()) return true;
        if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;
        int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        if (length <= 0) return false;
        // jchar and WCHAR are both 16-bit code units: convert straight into the result.
        static_assert(sizeof(jchar) == sizeof(WCHAR), "UTF-16 code units");
        utf16.resize(static_cast<std::size_t>(length));
        if (MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                reinterpret_cast<LPWSTR>(utf16.data()), length) != length) {
            utf16.clear();
            return false;
        }
        return true;
    }
};

}  // namespace

const TextDecoder& systemTextDecoder() {
    static const AnsiCodePageDecoder decoder;
    return decoder;
}
