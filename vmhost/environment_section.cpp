#include "vmhost/environment_section.h"

std::size_t settableNameLength(const std::string& line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0 || line[0] == ';' || line.find('%') < equals) return 0;
    static const char kOwn[] = "KESTO_";
    std::size_t i = 0;
    while (i < 6 && i < equals && (line[i] & ~0x20) == (kOwn[i] & ~0x20)) ++i;
    return i == 6 ? 0 : equals;
}
