#include "settings/environment_variable.h"

#include <windows.h>

std::string environmentVariable(const std::string& name) {
    std::string value;
    DWORD needed = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    // The size includes the terminating zero; loop in case the value grows
    // between the two calls.
    while (needed > 0) {
        value.assign(needed, '\0');
        DWORD length = GetEnvironmentVariableA(name.c_str(), &value[0], needed);
        if (length < needed) {
            value.resize(length);
            return value;
        }
        needed = length;
    }
    return std::string();
}
