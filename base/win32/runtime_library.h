#pragma once
#include <windows.h>

#include <string>

// Loads a library of a Java runtime (the VM library, the native splash
// library) so that the DLLs it depends on come from the runtime: beside the
// library first, then from the runtime's `binFolder`, then the system's
// folders; never from the exe's folder or the working directory before
// those. Once loaded they are found by name by the runtime's later loads.
// `path` may be relative; it is made a full path first. Null on failure,
// with `error` set to the system's code. Never freed by the launcher.
HMODULE loadRuntimeLibrary(const std::string& path, const std::string& binFolder, DWORD& error);
