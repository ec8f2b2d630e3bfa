#include "launcher/launcher.h"

#include <optional>

#include "base/exe_folder.h"
#include "base/start_marks.h"
#include "base/system_code_page.h"
#include "base/trace.h"
#include "runtime/system_runtime_search.h"
#include "splash/splash_settings.h"
#include "vmhost/application_jar.h"
#include "vmhost/java_main.h"
#include "vmhost/java_vm.h"
#include "vmhost/uncaught_exception.h"
#include "vmhost/vm_options.h"

namespace {

// What the Java main thread asks of the rest of the launcher.
class LauncherMainHost : public JavaMainHost {
public:
    explicit LauncherMainHost(Launcher& launcher) : launcher_(launcher) {}
    void phaseBegins(StartPhase phase) override {
        timer_.reset();
        timer_.emplace(phase);
    }
    const TextDecoder& decoder() const override { return systemTextDecoder(); }
    const Reporter& reporter() const override { return launcher_.reporter; }
    void openStartGate(VmHost& vm) override { ::openStartGate(launcher_.channel, vm.javaVm, vm.mainClass); }
    // The trace is already on the VM's standard error. The splash goes
    // before anything else is shown, whether or not the dialog follows.
    void uncaughtException(VmHost& vm, jthrowable exception) override {
        closeSplash(launcher_.splash);
        // The console launcher's trace is on standard error, where a script
        // reads it; no dialog waits there.
        if (!launcher_.settings.failureCheck || launcher_.reporter.onStandardError) {
            if (tracing()) trace("uncaught exception", "no dialog (Failure Check is off, or a console)");
            return;
        }
        const bool stop = showUncaughtException(vm.mainEnv, exception);
        if (tracing())
            trace("uncaught exception", stop ? "the user chose Stop" : "goes on (Ignore, or no trace to show)");
        if (stop) exitJava(vm.mainEnv);
    }

private:
    Launcher& launcher_;
    // The phase under way; the last one ends with the host.
    std::optional<StartPhaseTimer> timer_;
};

}  // namespace

void LauncherReporter::report(const std::string& text) const {
    if (tracing()) {
        std::string line = standardErrorLine(text);  // "Error: " ... "\r\n"
        trace("report", std::string_view(line).substr(7, line.size() - 9));
    }
    if (onStandardError) {
        writeStandardErrorLine(text);
        return;
    }
    settleSplashBeforeBox(splash_);
    showErrorBox(splash_.windowHandle, text);
}

bool Launcher::initialize() {
    std::string modulePath;
    std::string exeFolder;
    {
        StartPhaseTimer timer(StartPhase::CommandLine);
        if (!getModulePath(reporter, modulePath)) return false;
        // Before the first setting is read: values may refer to it.
        exeFolder = publishExeFolder(modulePath);
        arguments = readCommandLine();
    }
    {
        StartPhaseTimer timer(StartPhase::Settings);
        if (!locateSettings(settings, modulePath, exeFolder)) return false;
        loadChannelSettings(settings);
        // Before the channel: a later start hands over what main would get.
        if (settings.standardCommandLine) arguments = readCommandLine(true);
    }
    if (settings.singleInstance) {
        StartPhaseTimer timer(StartPhase::Channel);
        if (!openChannel(channel, modulePath, arguments.wide)) return false;
        // A later instance has handed its arguments over: nothing more to
        // set up, unless the first instance ended before it took them. This
        // start then goes on as it does when it finds the first ending.
        for (std::uint32_t ended = 0; channel.laterInstance();) {
            if (waitForReply(channel, laterReply, ended)) return true;
            if (tracing()) trace("single instance", "the first instance ended without the arguments; trying again");
            closeChannel(channel);
            if (!openChannel(channel, modulePath, arguments.wide, ended)) return false;
        }
    }
    {
        StartPhaseTimer timer(StartPhase::Settings);
        settings.carriesJar = executableCarriesJar(modulePath);
        if (!loadStartSettings(settings, !splashSuppressed(arguments.ansi), reporter)) return false;
        if (settings.standardCommandLine && !settings.singleInstance) arguments = readCommandLine(true);
    }
    if (!settings.restartExitCodes.empty() || settings.restartOnCrash) armRestart(*this, modulePath);
    if (settings.overrideWorkingDir) setWorkingDirectory(modulePath);
    StartPhaseTimer timer(StartPhase::RuntimeSearch);
    // The runtime's folder goes into the library path and the "Path", where
    // a ";" in its name would split it.
    return locateVmLibrary(settings, vmLibraryPath) && listablePath(reporter, vmLibraryPath);
}

std::int32_t Launcher::run() {
    if (channel.laterInstance()) {
        if (tracing()) trace("single instance", {"the first instance's reply: ", traceNumber(laterReply)});
        return laterReply;
    }
    {
        StartPhaseTimer timer(StartPhase::Environment);
        prepareEnvironment(vm, settings, vmLibraryPath, reporter);
    }
    // Up before the slow part of the start: loading and creating the VM.
    if (splashSuppressed(arguments.ansi)) {
        if (tracing()) trace("splash", "off: -nosplash or /nosplash given");
    } else {
        StartPhaseTimer timer(StartPhase::SplashStart);
        startSplash(splash, settings.splash, vmLibraryPath);
    }
    {
        StartPhaseTimer timer(StartPhase::VmLibrary);
        if (!loadVmLibrary(vm, vmLibraryPath, reporter)) return -1;
    }
    {
        StartPhaseTimer timer(StartPhase::VmOptions);
        if (!assembleVmOptions(vm, settings, vmLibraryPath, arguments, reporter)) return -1;
    }
    const std::uint32_t code = runMain();
    // As the JDK's own launcher ends: with 1, once the teardown has
    // destroyed the VM, unless the application ended the process itself.
    // Either is the end of main, which a restart may follow.
    if (code == 0 || code == kMainThrew) {
        restart.mainReturned = true;
        return code == 0 ? 0 : 1;
    }
    closeNativeSplash(splash);
    return -1;
}

std::uint32_t Launcher::runMain() {
    // Making, starting and ending the thread; the VM creation and main,
    // which run on it, count as their own phases.
    StartPhaseTimer timer(StartPhase::JavaThread);
    LauncherMainHost host(*this);
    return runJavaMain(vm, arguments.wide, host);
}

std::int32_t Launcher::finish(std::int32_t code) {
    // The application's threads end first: its end is only then complete.
    closeSplash(splash);
    destroyVm(vm);
    if (restart.mainReturned && restartsOn(*this, code)) restartProgram(*this, code);
    return code;
}

Launcher::~Launcher() {
    {
        StartPhaseTimer timer(StartPhase::SplashClose);
        closeSplash(splash);
    }
    {
        // Waits for the application's non-daemon threads: the process lives
        // as long as the application does.
        StartPhaseTimer timer(StartPhase::VmDestroy);
        destroyVm(vm);
    }
    // The VM has written the archive by now; the next start maps it.
    finishClassDataSharing(vm.archive);
    {
        StartPhaseTimer timer(StartPhase::ChannelClose);
        closeChannel(channel);
    }
    closeNativeSplash(splash);
    // Texts, lists and the remaining handles go with the members.
}
