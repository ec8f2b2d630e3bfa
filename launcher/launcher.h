#pragma once
// The one object of the process. It owns the state of each subsystem (the
// settings of this start, the runtime choice, the VM host, the splash, the
// instance channel) and runs them in order; the subsystems are free
// functions over their own part and report through the launcher's reporter.
#include <cstdint>
#include <string>

#include "base/command_line.h"
#include "base/messages.h"
#include "instance/channel.h"
#include "launcher/restart.h"
#include "settings/start_settings.h"
#include "splash/splash.h"
#include "vmhost/vm_host.h"

// Reports of the start: a box owned by the splash window, or one line on
// standard error for the console launcher.
class LauncherReporter : public Reporter {
public:
    explicit LauncherReporter(const SplashScreen& splash) : splash_(splash) {}
    void report(const std::string& text) const override;

    bool onStandardError = false;  // the console launcher: never a box

private:
    const SplashScreen& splash_;
};

struct Launcher {
    Launcher() = default;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;
    // The teardown: closes the splash window, destroys the VM (waiting for
    // the application's non-daemon threads), closes the single-instance
    // channel and the start gate, closes the native splash.
    ~Launcher();

    // Reads the command line, opens the single-instance channel (a later
    // instance waits here for the reply), reads the settings, changes the
    // working directory when configured and locates the VM library. False
    // when the start cannot go on (already reported).
    bool initialize();
    // Runs the application; the process exit code. Only after initialize().
    std::int32_t run();
    // The Java main thread of run(), once the VM library is loaded: creates
    // the VM and calls main. Its exit code: 0 when main was called and
    // returned.
    std::uint32_t runMain();
    // With a restart setting: ends the application as the teardown does
    // and, when `code` asks for it, starts the program again; the process
    // exit code.
    std::int32_t finish(std::int32_t code);

    // The teardown releases what these own in its fixed order; whatever it
    // leaves goes with the members, in reverse declaration order.
    SplashScreen splash;
    LauncherReporter reporter{splash};
    Arguments arguments;      // for `main`: the command line's, then "Cmd"'s
    StartSettings settings;   // every key of this start, read once
    std::string vmLibraryPath;  // the runtime choice: the jvm.dll the search found, loaded for good
    VmHost vm;
    InstanceChannel channel;
    RestartPlan restart;
    std::int32_t laterReply = 0;  // a later instance's exit code: the first instance's reply
};
