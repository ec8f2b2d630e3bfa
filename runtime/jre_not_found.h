#pragma once
// The last resort of the runtime search: the user picks a runtime folder.
#include <string>

#include "base/code_page.h"
#include "settings/jvm_type.h"
#include "runtime/vm_library.h"

struct StartSettings;

// Why a folder the user picked cannot be confirmed, so the dialog can say so.
enum class RuntimeRefusal {
    None,               // acceptable, or no folder picked
    NoVmLibrary,        // no VM library at all
    NoServerVm,         // "JVM Type=server" and no server VM
    OtherArchitecture,  // its VM library is built for the other architecture
};

// A folder the user picked, as the runtime search takes it.
struct RuntimeChoice {
    std::string folder;         // the path followed by "\" unless it ends in one; empty for an empty path
    std::string vmLibraryPath;  // its VM library for the JVM type; empty when none is acceptable
    RuntimeRefusal refusal = RuntimeRefusal::None;
};
RuntimeChoice chooseRuntimeFolder(const CodePage& cp, FileProbe& files, const std::string& path, JvmType type);

// Shows `message` in the "JRE Not Found" dialog and lets the user pick a
// runtime folder. True with the folder's VM library in `vmLibraryPath` when
// the user confirms one; the folder is then stored as "JRE Path" (storeConfirmedRuntimeFolder). False
// when the user cancels or the dialog cannot be shown. The console launcher
// shows no dialog: it writes the message and the download address on
// standard error and returns false. Win32 glue.
bool askUserForRuntime(const StartSettings& settings, const std::string& message, std::string& vmLibraryPath);
