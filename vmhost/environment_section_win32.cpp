#include "vmhost/environment_section.h"

#include <windows.h>

#include "base/trace.h"
#include "vmhost/vm_options.h"

void applyEnvironmentSection(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    std::vector<std::string> refused;
    for (const EnvironmentAssignment& a : environmentAssignments(lines, refused)) {
        const std::u16string name = expandEnvironmentWide(a.name);
        const std::u16string value = expandEnvironmentWide(a.value);
        SetEnvironmentVariableW(reinterpret_cast<const WCHAR*>(name.c_str()),
                                reinterpret_cast<const WCHAR*>(value.c_str()));
        if (tracing()) trace("environment", {a.name, "=", traceUtf8(value)});
    }
    if (tracing()) {
        for (const std::string& line : refused) trace("environment", {"refused: ", line});
    }
}
