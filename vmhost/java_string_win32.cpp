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
        std::wstring wide(static_cast<std::size_t>(length), L'\0');
        if (MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length) != length)
            return false;
        utf16.assign(wide.begin(), wide.end());
        return true;
    }
};

}  // namespace

const TextDecoder& systemTextDecoder() {
    static const AnsiCodePageDecoder decoder;
    return decoder;
}
