#include "vmhost/java_vm.h"

#include <windows.h>

#include "base/system_code_page.h"
#include "base/win32/runtime_library.h"
#include "base/win32/system_library.h"
#include "base/win32/text_buffer.h"
#include "base/messages.h"
#include "base/trace.h"
#include "resources/resource_ids.h"
#include "vmhost/vm_host.h"
#include "vmhost/vm_options.h"

namespace {

bool reportMissingExport(const Reporter& reporter) {
    // Taken first: loading the message texts (user32, on its first use) may
    // change it; the trace does not.
    DWORD error = GetLastError();
    if (tracing()) trace("VM library", "JNI_CreateJavaVM or JNI_GetDefaultJavaVMInitArgs missing");
    reportErrorFormatted(reporter, loadString(IDS_WINDOWS_EXCEPTION), {loadString(IDS_NO_CREATE_JAVA_VM), error});
    return false;
}

}  // namespace

bool loadVmLibrary(VmHost& vm, const std::string& vmLibraryPath, const Reporter& reporter) {
    // The runtime's own DLLs (its C runtime above all) must win over any of
    // the same name on the "Path", where the runtime's bin folder comes
    // last. Never freed: the VM lives until the process ends, and a library
    // that lacks an entry point stays loaded as well.
    std::string full;
    if (!readGrowingText(
            [&vmLibraryPath](char* buffer, DWORD size) {
                return GetFullPathNameA(vmLibraryPath.c_str(), size, buffer, nullptr);
            },
            full))
        full = vmLibraryPath;
    DWORD error = 0;
    HMODULE library = loadRuntimeLibrary(full, stripPathComponents(systemCodePage(), full, 2), error);
    if (tracing()) {
        trace("VM library", {vmLibraryPath, library ? ": loaded" : ": load failed, error ",
                             library ? "" : traceNumber(error)});
    }
    if (!library) {
        reportErrorFormatted(reporter, loadString(IDS_VM_LIBRARY_LOAD_FAILED), {vmLibraryPath, error});
        return false;
    }
    auto create = procAddress<CreateJavaVmFunction>(library, "JNI_CreateJavaVM");
    if (!create) return reportMissingExport(reporter);
    auto defaults = procAddress<GetDefaultJavaVmInitArgsFunction>(library, "JNI_GetDefaultJavaVMInitArgs");
    if (!defaults) return reportMissingExport(reporter);
    vm.createJavaVm = create;
    vm.getDefaultJavaVmInitArgs = defaults;
    return true;
}
