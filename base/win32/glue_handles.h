#pragma once
// Handle kinds used only by Win32 glue; the Launcher's own are in
// launcher_handles.h.
#include <windows.h>

#include "base/handles.h"

// Kernel objects whose invalid value is INVALID_HANDLE_VALUE (files).
struct FileHandleTraits {
    using Value = HANDLE;
    static Value invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Value value) noexcept { CloseHandle(value); }
};
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;

struct FindHandleTraits {
    using Value = HANDLE;
    static Value invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Value value) noexcept { FindClose(value); }
};
using UniqueFindHandle = UniqueHandle<FindHandleTraits>;

struct RegistryKeyTraits {
    using Value = HKEY;
    static Value invalid() noexcept { return nullptr; }
    static void close(Value value) noexcept { RegCloseKey(value); }
};
using UniqueRegistryKey = UniqueHandle<RegistryKeyTraits>;

// Only for libraries that are meant to be freed; the VM library never is.
struct LibraryTraits {
    using Value = HMODULE;
    static Value invalid() noexcept { return nullptr; }
    static void close(Value value) noexcept { FreeLibrary(value); }
};
using UniqueLibrary = UniqueHandle<LibraryTraits>;

struct GlobalMemoryTraits {
    using Value = HGLOBAL;
    static Value invalid() noexcept { return nullptr; }
    static void close(Value value) noexcept { GlobalFree(value); }
};
using UniqueGlobalMemory = UniqueHandle<GlobalMemoryTraits>;

struct GdiObjectTraits {
    using Value = HGDIOBJ;
    static Value invalid() noexcept { return nullptr; }
    static void close(Value value) noexcept { DeleteObject(value); }
};
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;
