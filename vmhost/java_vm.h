#pragma once
// The VM library: loading it, creating the VM and destroying it.
#include <cstdint>
#include <string>

#include "vmhost/java_string.h"

class Reporter;
struct VmHost;

// Loads `vmLibraryPath` (for good: it is never freed) and resolves
// JNI_CreateJavaVM and JNI_GetDefaultJavaVMInitArgs into `vm`.
// Reports IDS_VM_LIBRARY_LOAD_FAILED with the path and the last error when
// the library does not load, IDS_WINDOWS_EXCEPTION with IDS_NO_CREATE_JAVA_VM
// and the last error when either export is missing.
// Win32 glue.
bool loadVmLibrary(VmHost& vm, const std::string& vmLibraryPath, const Reporter& reporter);

// Creates the VM with `vmOptions` in order (JNI 1.2, unrecognised options
// rejected), sets `javaVm` and `mainEnv`, then redirects the standard
// streams that are configured. On a non-zero result reports
// IDS_JNI_EXCEPTION_REASON with IDS_CREATE_VM_FAILED and the reason for the code (empty for a code outside -1..-6),
// leaves `javaVm` and `mainEnv` null and answers false. The calling thread becomes the VM's main thread.
bool createVm(VmHost& vm, const TextDecoder& decoder, const Reporter& reporter);

// The string-table id of the reason for a JNI_CreateJavaVM result code,
// or 0 when the code has none.
unsigned createVmFailureReason(std::int32_t code);

// The VM's default Java thread stack size in bytes, as its JDK 1.1
// initialisation defaults report it, or 0.
std::uint32_t defaultJavaStackSize(VmHost& vm);

// When a VM exists, destroys it; that waits until the application's
// non-daemon threads have ended.
void destroyVm(VmHost& vm);
