#pragma once
// The [Environment] section: variables the application is started with.
#include <string>
#include <vector>

// The length of the name of a section line "NAME=value" that may be set;
// 0 when the line is refused: no "=" or no name, a comment (";" first,
// which the system hands over with the lines), a "%" in the name, or a
// name of the launcher's own (KESTO_ in any case: those say what the
// launcher found, and an application must not fake them).
std::size_t settableNameLength(const std::string& line);

// ---- Win32 glue ------------------------------------------------------------

// Sets each line's variable, in order, its value expanded as "Cmd" is (in
// UTF-16, so what a reference holds outside the code page stays intact); a
// later line sees what an earlier one set. Refused lines are traced.
void applyEnvironmentSection(const std::vector<std::string>& lines);
