#include "base/win32/runtime_library.h"

#include "base/win32/text_buffer.h"

HMODULE loadRuntimeLibrary(const std::string& path, const std::string& binFolder, DWORD& error) {
    // The altered search (dependencies beside the library) needs a full path.
    std::string full;
    if (!readGrowingText(
            [&path](char* buffer, DWORD size) { return GetFullPathNameA(path.c_str(), size, buffer, nullptr); }, full))
        full = path;
    // Also takes the working directory out of the search while it is set.
    SetDllDirectoryA(binFolder.c_str());
    HMODULE library = LoadLibraryExA(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // Taken before anything else can change it.
    error = library ? 0 : GetLastError();
    SetDllDirectoryA(nullptr);
    return library;
}
