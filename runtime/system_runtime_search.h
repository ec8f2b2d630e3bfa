#pragma once
// The runtime search over the real file system and registry.
#include "runtime/runtime_search.h"

// Existence by FindFirstFileA on exactly the path.
FileProbe& systemFileProbe();
// HKEY_LOCAL_MACHINE, opened for reading only.
RegistryReader& systemRegistry();
// Up to `limit` bytes from the start of the file at `path`; false when it
// cannot be opened or read.
bool readSystemFileStart(const std::string& path, std::size_t limit, std::string& text);
// The folders directly in `folder` (ending in "\"), by FindFirstFileA on
// `folder` followed by "*"; false when it cannot be listed.
bool listSystemSubfolders(const std::string& folder, std::vector<std::string>& names);

// locateVmLibrary for the settings' runtime criteria with the system's code
// page, file system, registry and the settings' module path, and the "JRE
// Not Found" dialog as the last resort (which stores the user's choice).
bool locateVmLibrary(const StartSettings& settings, std::string& vmLibraryPath);
