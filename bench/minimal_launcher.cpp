// The floor of the start-up benchmark: a GUI program that loads
// jre\bin\client\jvm.dll beside itself, creates the VM with the "classes"
// folder beside itself as class path, and calls app.Main's main with no
// arguments. None of the launcher's own work: no settings, no search, no
// options, no thread of its own.
#include <windows.h>

#include <jni.h>

#include <string>

using CreateVm = jint(JNICALL*)(JavaVM**, void**, void*);

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    std::string folder(path, length);
    folder.erase(folder.rfind('\\') + 1);

    HMODULE library = LoadLibraryA((folder + "jre\\bin\\client\\jvm.dll").c_str());
    if (!library) return 3;
    auto create = reinterpret_cast<CreateVm>(reinterpret_cast<void*>(GetProcAddress(library, "JNI_CreateJavaVM")));
    if (!create) return 4;

    std::string classPath = "-Djava.class.path=" + folder + "classes";
    JavaVMOption option{&classPath[0], nullptr};
    JavaVMInitArgs args{JNI_VERSION_1_2, 1, &option, JNI_FALSE};
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (create(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return 5;
    jclass mainClass = env->FindClass("app/Main");
    jmethodID main = mainClass ? env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V") : nullptr;
    jclass stringClass = env->FindClass("java/lang/String");
    if (!main || !stringClass) return 6;
    env->CallStaticVoidMethod(mainClass, main, env->NewObjectArray(0, stringClass, nullptr));
    vm->DestroyJavaVM();
    return 0;
}
