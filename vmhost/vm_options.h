#pragma once
// The environment the VM starts in and the option list it is created with:
// runtime folders derived from the VM library's path, the native library
// path, the extended "Path", and the user's VM parameters with their quoting
// and the percentage form of the memory options.
#include <cstdint>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/command_line.h"

class Reporter;
struct StartSettings;
struct VmHost;

// The memory figures the percentage options are measured against.
struct MemoryStatus {
    std::uint64_t totalPhysical = 0;     // bytes
    std::uint64_t availableVirtual = 0;  // bytes of address space left to the process
};

// `path` without its last `count` components: each step cuts at the last
// "\" (a second byte of a double-byte character never counts), dropping the
// backslash and what follows; a step on a path without "\" changes nothing.
std::string stripPathComponents(const CodePage& cp, const std::string& path, int count);

// For a VM library at C:\Java\jre\bin\client\jvm.dll:
// C:\Java\jre (the value of KESTO_JVM_HOME),
std::string runtimeHome(const CodePage& cp, const std::string& vmLibraryPath);
// C:\Java\jre\ (with the trailing backslash),
std::string runtimeFolder(const CodePage& cp, const std::string& vmLibraryPath);
// and C:\Java\jre\bin.
std::string runtimeBinFolder(const CodePage& cp, const std::string& vmLibraryPath);

// The native library path before environment expansion: the configured
// path, the executable's folder, ".", the previous "Path" (as %Path%) and
// the runtime's lib folder, separated by ";". `libraryPath` is not empty.
std::string nativeLibraryPathText(const CodePage& cp, const std::string& libraryPath, const std::string& modulePath,
                                  const std::string& vmLibraryPath);
// The new "Path" before environment expansion: the "System Path" folders,
// the previous "Path" (as %Path%) and the runtime's bin folder.
std::string newPathText(const CodePage& cp, const std::string& systemPath, const std::string& binFolder);

// The "Virtual Machine Parameters" text cut at blanks outside quoted
// stretches, with the two-word options joined (joinTwoWordOptions); no piece
// is empty.
std::vector<std::string> splitVmParameters(const CodePage& cp, const std::string& text);
// `pieces` with each module-system option written as two words
// ("--add-opens", "--add-exports", "--add-reads", "--add-modules",
// "--module-path" or "-p", "--upgrade-module-path", "--limit-modules",
// "--patch-module", "--enable-native-access", compared with quotes removed)
// joined with the word after it into "name=word" ("-p" becomes
// "--module-path="). A word that begins with "-" is no value, and an option
// without a value is passed on as written; so is one already written with
// "=".
std::vector<std::string> joinTwoWordOptions(const CodePage& cp, const std::vector<std::string>& pieces);
// The piece with its quoting pairs removed; a quote doubled after the first
// of a pair stays in the text.
std::string removeQuotes(const CodePage& cp, const std::string& piece);
// "-Xms", "-Xmx" or "-Xss" ending in P/p (physical memory) or T/t (available
// virtual memory), "percent[:lower MB[:upper MB]]", rewritten to a size in
// kilobytes; any other piece comes back unchanged.
std::string applyMemoryPercentage(const CodePage& cp, const std::string& piece, const MemoryStatus& memory);
// For a "-Xss" piece whose size begins with a digit and has no ":" before
// its last character, sets `stackSize` to the digits times the unit of the
// last character (G, K, M in either case, else 1), in 32-bit arithmetic;
// leaves it alone for any other piece.
void readStackSize(const CodePage& cp, const std::string& piece, std::uint32_t& stackSize);
// One VM parameter as it goes into the option list (before environment
// expansion): quotes removed, percentages rewritten, the stack size noted.
std::string processVmParameter(const CodePage& cp, const std::string& piece, const MemoryStatus& memory,
                               std::uint32_t& stackSize);

// ---- Win32 glue ------------------------------------------------------------

// `text` of any length with its %NAME% references replaced from the process
// environment by the system's rules (see expandReferences).
std::string expandEnvironment(const std::string& text);
// The ANSI `text` of any length decoded to UTF-16 and its %NAME% references
// expanded there, so a value outside the ANSI code page stays intact.
std::u16string expandEnvironmentWide(const std::string& text);
// Sets KESTO_JVM_PATH, KESTO_JVM_HOME and the extended "Path" (by the
// settings' "System Path") in the process environment and, when "Library
// Path" is set, puts the library path option at the head of `vm.vmOptions`.
void prepareEnvironment(VmHost& vm, const StartSettings& settings, const std::string& vmLibraryPath,
                        const Reporter& reporter);
// From the settings' class path, VM parameters, output and error files and
// "Cmd": appends the class path option, the class-data archive's options
// for the runtime of `vmLibraryPath` and the parameters to `vmOptions`,
// sets `mainThreadStackSize` for a "-Xss" parameter, fills `outputFile`,
// `errorFile`, `mainClass` and `mainClassJar`, and appends the "Cmd"
// pieces to `arguments`. False when the class path is empty (reported:
// IDS_NO_CLASS_PATH) or no main class can be had (IDS_NO_MAIN_CLASS).
bool assembleVmOptions(VmHost& vm, const StartSettings& settings, const std::string& vmLibraryPath, Arguments& arguments,
                       const Reporter& reporter);
