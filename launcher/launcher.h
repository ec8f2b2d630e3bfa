#pragma once
// The one object of the process: settings, the chosen VM library, the
// argument and option lists, JNI pointers and handles. Subsystems are free
// functions over it, each in its own subsystem's files.
#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/java_version.h"
#include "instance/channel.h"
#include "runtime/jvm_type.h"
#include "splash/splash_window_ptr.h"

using WindowHandle = void*;  // HWND; not owned here
using CreateJavaVmFunction = jint(JNICALL*)(JavaVM**, void**, void*);
using GetDefaultJavaVmInitArgsFunction = jint(JNICALL*)(void*);
using NativeSplashCloseFunction = void (*)();

struct Launcher {
    Launcher() = default;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;
    // The teardown: closes the splash window, destroys the VM (waiting for
    // the application's non-daemon threads), closes the single-instance
    // channel and the start gate, closes the native splash.
    ~Launcher();

    // Splits the command line, opens the single-instance channel, loads the
    // settings, changes the working directory when configured and locates
    // the VM library. False when the start cannot go on (already reported).
    bool initialize();
    // Runs the application; the process exit code. Only after initialize().
    std::int32_t run();

    // The teardown releases what these own in its fixed order; whatever it
    // leaves goes with the members, in reverse declaration order.

    // ---- Which runtime: the version requirement and the search policy.
    JavaVersion minimumVersion;                  // "Minimum Version": the lowest version accepted
    JavaVersion maximumVersion;                  // "Maximum Version": the highest version accepted
    std::vector<std::string> preferredVersions;  // "Preferred versions", taken before a higher version
    std::string jrePath;                         // "JRE Path": the runtime folder tried first
    JvmType jvmType = JvmType::Default;          // "JVM Type": client or server VM library first
    // "JVM Source": the kind favoured or searched alone (jreSource for
    // runtimes, jdkSource for development kits) and whether the other kind
    // is still searched (favorSource).
    bool jdkSource = false;
    bool jreSource = false;
    bool favorSource = true;
    // "VM Provider": whose registered runtimes are searched (allowed) and
    // whose come first (preferred).
    bool jrockitAllowed = false;
    bool javaSoftAllowed = true;
    bool jrockitPreferred = false;
    bool javaSoftPreferred = true;

    // ---- The VM host: the loaded library, the options and the environment.
    std::string vmLibraryPath;                    // the jvm.dll chosen by the runtime search, loaded for good
    CreateJavaVmFunction createJavaVm = nullptr;  // its JNI_CreateJavaVM
    GetDefaultJavaVmInitArgsFunction getDefaultJavaVmInitArgs = nullptr;  // its JNI_GetDefaultJavaVMInitArgs
    JavaVM* javaVm = nullptr;                                             // the created VM
    JNIEnv* mainEnv = nullptr;              // the Java main thread's environment: only that thread uses it
    std::vector<std::string> vmOptions;     // in order, as the VM is created with them
    std::uint32_t mainThreadStackSize = 0;  // from "-Xss"; 0: none configured
    std::string libraryPath;                // "Library Path": first in java.library.path
    std::string systemPath;                 // "System Path": put before the previous "Path"
    // Values of the embedded block are kept out of the trace, also where
    // they reach it again as VM options or the "Path".
    bool libraryPathEmbedded = false;
    bool systemPathEmbedded = false;
    std::string outputFile;  // "Output File", resolved: System.out goes there
    std::string errorFile;   // "Error File", resolved; the same text as outputFile when both name one file

    // ---- The splash screen: the launcher's own window or the runtime's.
    std::string splashImage;           // "Splash Screen": the picture file
    std::string splashShadow;          // "Splash Screen Shadow" as read
    UniqueKernelHandle splashThread;   // runs the splash window's message loop
    std::uint32_t splashThreadId = 0;  // its quit message is posted to it
    SplashWindowPtr splashWindow;      // the launcher's own splash window
    // Written once by the splash thread and read by error reports on any
    // thread: the owner of every message box.
    volatile WindowHandle splashWindowHandle = nullptr;
    // The runtime's SplashClose, held while its splash may be showing.
    NativeSplashCloseFunction nativeSplashClose = nullptr;

    // ---- The exe, its product and how it reports.
    std::string exeFolder;    // without a trailing "\": relative settings paths start here (also KESTO_EXE_DIR)
    std::string productName;  // "Product Name": with productCode, the folder of the per-user settings
    std::string productCode;  // "Product Code"
    std::string upgradeCode;  // "Upgrade Code": the key of the embedded settings block
    bool isService = false;   // "Application Type" is "service": no per-user file, no single instance
    bool reportOnStandardError = false;  // the console launcher: reports go to standard error, not into boxes

    // ---- What to run: the class, its class path source and its arguments.
    std::string mainClass;  // "Main Class" with "/" for "."; from a manifest, UTF-8 as the manifest has it
    // With "Main Class" not set: the jar whose manifest names the main
    // class, read once the VM exists.
    std::string mainClassJar;
    bool carriesJar = false;  // the exe's image is followed by the application's jar: first in the class path
    std::vector<std::string> arguments;         // for `main`: the command line's, then "Cmd"'s
    std::vector<std::u16string> wideArguments;  // the same from the wide command line: what `main` receives
    std::string extraArguments;                 // "Cmd" with its references expanded
    bool failureCheck = false;                  // "Failure Check": an exception out of main is shown in a dialog
    bool overrideWorkingDir = false;            // "Override WorkingDir": the exe's folder becomes the working directory

    // ---- Single instance: the channel to later starts of the same exe.
    InstanceChannel channel;
};

// The full path of the executable file. Reports a failure
// (IDS_WINDOWS_EXCEPTION with IDS_MODULE_PATH_FAILED and the last error) and
// answers false; `path` is then empty.
bool getModulePath(const Launcher& launcher, std::string& path);
// Makes the executable's folder the working directory; failures are silent.
void setWorkingDirectory(const Launcher& launcher);
