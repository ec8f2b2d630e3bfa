#include "base/environment_variable.h"

#include "base/win32/text_buffer.h"

std::string environmentVariable(const std::string& name) {
    std::string value;
    readGrowingText([&](char* buffer, DWORD size) { return GetEnvironmentVariableA(name.c_str(), buffer, size); },
                    value);
    return value;
}
