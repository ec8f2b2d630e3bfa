#pragma once
// The runtime search over the real file system and registry.
#include "runtime/runtime_search.h"

// Existence by FindFirstFileA on exactly the path.
FileProbe& systemFileProbe();
// HKEY_LOCAL_MACHINE, opened for reading only.
RegistryReader& systemRegistry();

// locateVmLibrary with the system's code page, file system, registry and
// module path, and the "JRE Not Found" dialog as the last resort.
bool locateVmLibrary(Launcher& launcher);
