#include "vmhost/java_main.h"

#include <windows.h>

#include "base/handles.h"
#include "vmhost/java_vm.h"
#include "vmhost/vm_host.h"

namespace {

struct MainThreadStart {
    VmHost& vm;
    const std::vector<std::u16string>& arguments;
    JavaMainHost& host;
};

DWORD WINAPI javaMainThreadProc(LPVOID parameter) {
    MainThreadStart& start = *static_cast<MainThreadStart*>(parameter);
    return javaMainThread(start.vm, start.arguments, start.host);
}

}  // namespace

std::uint32_t runJavaMain(VmHost& vm, const std::vector<std::u16string>& arguments, JavaMainHost& host) {
    if (vm.mainThreadStackSize == 0) vm.mainThreadStackSize = defaultJavaStackSize(vm);
    MainThreadStart start{vm, arguments, host};
    // The size is the reservation, as -Xss means it: taken as a commit size
    // it would be committed up front and never be less than the executable's
    // default reservation.
    DWORD id = 0;
    UniqueKernelHandle thread(CreateThread(nullptr, vm.mainThreadStackSize, javaMainThreadProc, &start,
                                           STACK_SIZE_PARAM_IS_A_RESERVATION, &id));
    if (!thread) return javaMainThread(vm, arguments, host);
    WaitForSingleObject(thread.get(), INFINITE);
    DWORD code = 1;
    if (!GetExitCodeThread(thread.get(), &code)) code = 1;
    return code;
}
