#include <windows.h>

#include "base/win32/text_buffer.h"
#include "vmhost/environment_expansion.h"
#include "vmhost/vm_options.h"

namespace {

bool lookupVariable(const std::string& name, std::string& value) {
    if (name.size() >= kSystemTextLimit) return false;
    for (DWORD size = 256; size < 4 * kSystemTextLimit;) {
        value.assign(size, '\0');
        SetLastError(ERROR_SUCCESS);
        DWORD answer = GetEnvironmentVariableA(name.c_str(), &value[0], size);
        // 0 is both "not defined" and a defined empty value.
        if (answer == 0) {
            value.clear();
            return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
        }
        if (answer < size) {
            value.resize(lstrlenA(value.c_str()));
            return true;
        }
        // One byte more than asked: the ANSI form has been known to count
        // one short on double-byte systems.
        size = answer + 1;
    }
    return false;
}

}  // namespace

std::string expandEnvironment(const std::string& text) {
    // Longer input crashes the system's expansion and a longer result comes
    // back cut (or not at all): such text is expanded here by the same rules.
    std::string expanded;
    if (text.size() < kSystemTextLimit && readGrowingText(
                                              [&](char* buffer, DWORD size) -> DWORD {
                                                  DWORD answer = ExpandEnvironmentStringsA(text.c_str(), buffer, size);
                                                  return answer < kSystemTextLimit ? answer : 0;
                                              },
                                              expanded))
        return expanded;
    return expandReferences(text, lookupVariable);
}
