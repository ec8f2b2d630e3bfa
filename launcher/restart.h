#pragma once
// Starting the program again ("Restart On Exit Code", "Restart On Crash"):
// a VM cannot be made twice in one process, so every restart is a new
// process, and the ending one waits for it and ends with its exit code.
#include <cstdint>
#include <string>

// The variable that carries the times of the recent restarts (seconds,
// separated by ";") to the new process: a program that keeps ending with
// a restart code or crashing is started again only so often.
inline constexpr char kRestartHistoryVariable[] = "KESTO_RESTARTS";
inline constexpr int kRestartLimit = 3;               // restarts ...
inline constexpr std::uint64_t kRestartWindow = 60;   // ... within this many seconds

// From the history this process was started with and the time `now`: the
// history to hand on, with `now` added and the times outside the window
// dropped, when one more restart is allowed; false when kRestartLimit
// restarts fall within the window already.
bool nextRestartHistory(const std::string& history, std::uint64_t now, std::string& next);

// The environment block `block` (entries "NAME=value", each ended by a
// zero, the block by one more) with `name` (in capitals) set to `value`: an
// entry of that name, in any letter case, is dropped and the new one appended.
std::u16string environmentWith(const std::u16string& block, const std::string& name, const std::string& value);

// ---- Win32 glue ------------------------------------------------------------

struct Launcher;

// What a restart needs of the start: taken before the launcher changes
// the working directory or the environment.
struct RestartPlan {
    bool armed = false;           // a restart setting is set
    bool mainReturned = false;    // main was called and returned: its end is the application's
    std::string modulePath;
    std::u16string directory;     // the working directory the program was started in
    std::u16string environment;   // the environment block it was started with
};

// Takes the plan and gives the VM the exit and abort hooks that the
// settings ask for. Only with a restart setting set.
void armRestart(Launcher& launcher, const std::string& modulePath);

// Whether the application's end with `code` asks for a restart.
bool restartsOn(const Launcher& launcher, std::int32_t code);

// Starts the program again with the same command line, working directory
// and environment, the same standard handles (a console launcher's console
// goes on), hands the single-instance channel to it, waits for it and sets
// `code` to its exit code. False, `code` untouched, when the restart limit
// is reached or the process cannot be started (both traced).
bool restartProgram(Launcher& launcher, std::int32_t& code);
