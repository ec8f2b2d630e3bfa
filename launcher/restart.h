#pragma once
// Starting the program again ("Restart On Exit Code", "Restart On Crash"):
// a VM cannot be made twice in one process, so every restart is a new
// process, and the ending one waits for it and ends with its exit code.
#include <cstdint>
#include <string>

// The variable that carries the start times (seconds, separated by ";") of
// the recent restarts to the new process: a program that keeps ending with
// a restart code or crashing is started again only so often. Every armed
// start sets it ("0" when it found none: it was not made by a restart).
inline constexpr char kRestartHistoryVariable[] = "KESTO_RESTARTS";
inline constexpr int kRestartLimit = 3;              // restarts ...
inline constexpr std::uint64_t kRestartWindow = 60;  // ... within this many seconds

// The times of `history` that lie within the window before `now` (or after
// it: a changed clock), each followed by ";"; `count` says how many.
std::string recentRestarts(const std::string& history, std::uint64_t now, int& count);

// ---- Win32 glue ------------------------------------------------------------

struct Launcher;

// What a restart needs of the start: taken before the launcher changes
// the working directory or the environment.
struct RestartPlan {
    bool armed = false;         // a restart setting is set
    bool mainReturned = false;  // main was called and returned: its end is the application's
    std::string modulePath;
    // The working directory the program was started in and the environment
    // block it was started with (UTF-16), kept for the process's life.
    char16_t* directory = nullptr;
    char16_t* environment = nullptr;
};

// Takes the plan, adds this start to the restart history when a restart
// made it, and gives the VM the exit and abort hooks that the settings ask
// for. Only with a restart setting set.
void armRestart(Launcher& launcher, const std::string& modulePath);

// Whether the application's end with `code` asks for a restart.
bool restartsOn(const Launcher& launcher, std::int32_t code);

// Starts the program again with the same command line, working directory
// and environment, the same standard handles (a console launcher's console
// goes on), hands the single-instance channel to it, waits for it and sets
// `code` to its exit code. False, `code` untouched, when the restart limit
// was reached or the process cannot be started (both traced).
bool restartProgram(Launcher& launcher, std::int32_t& code);
