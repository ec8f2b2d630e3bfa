// The floor of the start-up benchmark: a GUI program that loads
// jre\bin\client\jvm.dll beside itself, creates the VM with a class path
// beside itself, and calls the main class's main with no arguments. None of
// the launcher's own work: no settings, no search, no options.
// Usage: minimal [--thread] [CLASS-PATH MAIN-CLASS]
//   (default "classes" and app/Main; the class path relative to this exe's
//   folder, the class name with slashes)
// With --thread the VM is created and main called on a thread of its own,
// and the VM destroyed there, as the JDK's own launcher does; without it
// everything runs on the process's first thread.
// It records the same start marks as the launcher (KESTO_START_MARKS).
#include <windows.h>

#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/start_marks.h"

using CreateVm = jint(JNICALL*)(JavaVM**, void**, void*);

namespace {

struct Start {
    CreateVm create = nullptr;
    std::string classPath;
    const char* mainClass = "app/Main";
};

DWORD runJava(Start& start) {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    {
        StartPhaseTimer timer(StartPhase::VmCreation);
        std::string option = "-Djava.class.path=" + start.classPath;
        JavaVMOption options{&option[0], nullptr};
        JavaVMInitArgs args{JNI_VERSION_1_2, 1, &options, JNI_FALSE};
        if (start.create(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return 5;
    }
    {
        StartPhaseTimer timer(StartPhase::Main);
        jclass mainClass = env->FindClass(start.mainClass);
        jmethodID main = mainClass ? env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V") : nullptr;
        jclass stringClass = env->FindClass("java/lang/String");
        if (!main || !stringClass) return 6;
        env->CallStaticVoidMethod(mainClass, main, env->NewObjectArray(0, stringClass, nullptr));
        if (env->ExceptionCheck()) return 7;
    }
    StartPhaseTimer timer(StartPhase::VmDestroy);
    vm->DestroyJavaVM();
    return 0;
}

DWORD WINAPI javaThread(LPVOID start) { return runJava(*static_cast<Start*>(start)); }

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    openStartMarks();
    int first = 1;
    const bool thread = __argc > 1 && std::strcmp(__argv[1], "--thread") == 0;
    if (thread) ++first;

    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    std::string folder(path, length);
    folder.erase(folder.rfind('\\') + 1);

    Start start;
    start.classPath = folder + (__argc >= first + 2 ? __argv[first] : "classes");
    if (__argc >= first + 2) start.mainClass = __argv[first + 1];
    {
        StartPhaseTimer timer(StartPhase::VmLibrary);
        HMODULE library = LoadLibraryA((folder + "jre\\bin\\client\\jvm.dll").c_str());
        if (!library) return 3;
        start.create = reinterpret_cast<CreateVm>(reinterpret_cast<void*>(GetProcAddress(library, "JNI_CreateJavaVM")));
        if (!start.create) return 4;
    }

    DWORD code = 0;
    if (thread) {
        StartPhaseTimer timer(StartPhase::JavaThread);
        HANDLE handle = CreateThread(nullptr, 0, javaThread, &start, 0, nullptr);
        if (!handle) return 8;
        WaitForSingleObject(handle, INFINITE);
        if (!GetExitCodeThread(handle, &code)) code = 9;
        CloseHandle(handle);
    } else {
        code = runJava(start);
    }
    writeStartMarks();
    return static_cast<int>(code);
}
