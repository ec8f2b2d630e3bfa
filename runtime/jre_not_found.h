#pragma once
// The last resort of the runtime search: the user picks a runtime folder.
#include <string>

struct Launcher;

// Shows `message` and lets the user pick a runtime folder. True with the
// folder's VM library in `vmLibraryPath` when the user confirms one; the
// folder is then stored as "JRE Path". False when the user cancels.
bool askUserForRuntime(Launcher& launcher, const std::string& message, std::string& vmLibraryPath);
