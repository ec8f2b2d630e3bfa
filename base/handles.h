#pragma once
// Handle kinds that the Launcher itself owns, declared without <windows.h>
// so that portable headers can hold them. The close functions are defined
// by the Win32 glue (launcher_handles_win32.cpp); the kinds that only glue
// code uses live in win32/glue_handles.h.
#include "base/unique_handle.h"

// Kernel objects whose invalid value is NULL (threads, events, mappings).
struct KernelHandleTraits {
    using Value = void*;
    static constexpr Value invalid() noexcept { return nullptr; }
    static void close(Value value) noexcept;
};
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;

// A view of a file mapping (UnmapViewOfFile).
struct MappedViewTraits {
    using Value = void*;
    static constexpr Value invalid() noexcept { return nullptr; }
    static void close(Value value) noexcept;
};
using UniqueMappedView = UniqueHandle<MappedViewTraits>;
