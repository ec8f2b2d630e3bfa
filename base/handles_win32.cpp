#include "base/handles.h"

#include <windows.h>

void KernelHandleTraits::close(Value value) noexcept { CloseHandle(value); }
void MappedViewTraits::close(Value value) noexcept { UnmapViewOfFile(value); }
