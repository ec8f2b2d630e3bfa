#include "vmhost/environment_section.h"

std::vector<EnvironmentAssignment> environmentAssignments(const std::vector<std::string>& lines,
                                                          std::vector<std::string>& refused) {
    std::vector<EnvironmentAssignment> assignments;
    for (const std::string& line : lines) {
        const std::size_t equals = line.find('=');
        const std::string name = line.substr(0, equals);
        bool own = name.size() >= 6;
        for (std::size_t i = 0; own && i < 6; ++i) {
            const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
            own = c == "KESTO_"[i];
        }
        if (equals == std::string::npos || name.empty() || own || name.find('%') != std::string::npos) {
            refused.push_back(line);
            continue;
        }
        assignments.push_back({name, line.substr(equals + 1)});
    }
    return assignments;
}
