#pragma once
// The [Environment] section: variables the application is started with.
#include <string>
#include <vector>

struct EnvironmentAssignment {
    std::string name;
    std::string value;  // as written: references are expanded when it is set
};

// The assignments of the section's "NAME=value" lines, in their order. A
// line without a name or with a "%" in it, and a name of the launcher's own
// (KESTO_ in any case: they say what the launcher found and must not be
// faked), are refused: they go to `refused` as written.
std::vector<EnvironmentAssignment> environmentAssignments(const std::vector<std::string>& lines,
                                                          std::vector<std::string>& refused);

// ---- Win32 glue ------------------------------------------------------------

// Sets each assignment's variable, in order, its value expanded as "Cmd"
// is (in UTF-16, so what a reference holds outside the code page stays
// intact); a later line sees what an earlier one set.
void applyEnvironmentSection(const std::vector<std::string>& lines);
