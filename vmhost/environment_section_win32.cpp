#include "vmhost/environment_section.h"

#include <windows.h>

#include "base/trace.h"
#include "vmhost/vm_options.h"

void applyEnvironmentSection(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const std::size_t length = settableNameLength(line);
        if (length == 0) {
            if (tracing()) trace("environment", {"refused: ", line});
            continue;
        }
        // A name holds no reference: expanding it only widens it.
        const std::u16string name = expandEnvironmentWide(line.substr(0, length));
        const std::u16string value = expandEnvironmentWide(line.substr(length + 1));
        SetEnvironmentVariableW(reinterpret_cast<const WCHAR*>(name.c_str()),
                                reinterpret_cast<const WCHAR*>(value.c_str()));
        if (tracing()) trace("environment", {line.substr(0, length), "=", traceUtf8(value)});
    }
}
