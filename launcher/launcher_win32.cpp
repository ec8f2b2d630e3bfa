#include "launcher/launcher.h"

#include <windows.h>

#include "instance/channel.h"
#include "base/command_line.h"
#include "base/exe_folder.h"
#include "base/messages.h"
#include "base/start_marks.h"
#include "base/system_code_page.h"
#include "base/trace.h"
#include "resources/resource_ids.h"
#include "runtime/system_runtime_search.h"
#include "settings/launcher_settings.h"
#include "settings/profile_reader.h"
#include "settings/settings_keys.h"
#include "settings/settings_location.h"
#include "splash/splash.h"
#include "splash/splash_settings.h"
#include "vmhost/java_main.h"
#include "vmhost/java_vm.h"
#include "vmhost/vm_options.h"

namespace {

// The channel is decided before the layered settings are loaded, from plain
// reads of the settings file alone. "Single Instance" first: a start
// without it, the usual one, reads one key only.
bool openConfiguredChannel(Launcher& launcher) {
    std::string settingsFile;
    if (!settingsFilePath(launcher, settingsFile)) return false;
    const ProfileReader& profile = systemProfileReader();
    if (profile.read(settingsFile, kApplication, kSingleInstance) != "yes") {
        if (tracing()) trace("single instance", "off ([Application] Single Instance is not \"yes\")");
        return true;
    }
    if (profile.read(settingsFile, kApplication, kApplicationType) == "service") {
        if (tracing()) trace("single instance", "off (a service)");
        return true;
    }
    std::string modulePath;
    return getModulePath(launcher, modulePath) && openChannel(launcher.channel, modulePath, launcher.wideArguments);
}

}  // namespace

bool Launcher::initialize() {
    // Before the first setting is read: values may refer to it.
    publishExeFolder(*this);
    parseCommandLine(*this);
    if (!openConfiguredChannel(*this)) return false;
    // A later instance has handed its arguments over: nothing more to set up.
    if (channel.laterInstance()) return true;
    if (!loadLauncherSettings(*this)) return false;
    if (overrideWorkingDir) setWorkingDirectory(*this);
    jrePath = resolveFromFolder(jrePath, exeFolder);
    StartPhaseTimer timer(StartPhase::RuntimeSearch);
    return locateVmLibrary(*this);
}

std::int32_t Launcher::run() {
    if (channel.laterInstance()) {
        std::int32_t reply = waitForReply(channel);
        if (tracing()) trace("single instance", {"the first instance's reply: ", traceNumber(reply)});
        return reply;
    }
    prepareEnvironment(*this);
    // Up before the slow part of the start: loading and creating the VM.
    const bool suppressed = splashSuppressed(arguments);
    if (suppressed && tracing()) trace("splash", "off: -nosplash or /nosplash given");
    if (!suppressed && !startSplash(*this)) return 0;
    {
        StartPhaseTimer timer(StartPhase::VmLibrary);
        if (!loadVmLibrary(*this)) return -1;
    }
    if (!assembleVmOptions(*this)) return -1;
    if (runJavaMain(*this) == 0) return 0;
    if (nativeSplashClose) {
        nativeSplashClose();
        nativeSplashClose = nullptr;
    }
    return -1;
}

Launcher::~Launcher() {
    closeSplash(*this);
    // Waits for the application's non-daemon threads: the process lives as
    // long as the application does.
    destroyVm(*this);
    closeChannel(channel);
    if (nativeSplashClose) {
        nativeSplashClose();
        nativeSplashClose = nullptr;
    }
    // Texts, lists and the remaining handles go with the members.
}

bool getModulePath(const Launcher& launcher, std::string& path) {
    char buffer[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A full 260-character answer may be cut: treat it as a failure rather
    // than work with a wrong path.
    if (length == 0 || length >= MAX_PATH) {
        DWORD error = length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER;
        path.clear();
        reportErrorFormatted(launcher, loadString(IDS_WINDOWS_EXCEPTION), {loadString(IDS_MODULE_PATH_FAILED), error});
        return false;
    }
    path.assign(buffer, length);
    return true;
}

void setWorkingDirectory(const Launcher& launcher) {
    std::string path;
    if (!getModulePath(launcher, path)) return;
    std::size_t slash = findLastChar(systemCodePage(), path, '\\');
    if (slash == std::string::npos || slash < 1) return;
    SetCurrentDirectoryA(path.substr(0, slash).c_str());
    if (tracing()) trace("working directory", path.substr(0, slash));
}
