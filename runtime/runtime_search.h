#pragma once
// Finding the Java runtime whose VM library the launcher loads: the
// configured folder, a private runtime beside the executable, the runtimes
// registered under HKEY_LOCAL_MACHINE, and last the user.
#include <cstddef>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/java_version.h"
#include "runtime/vm_library.h"
#include "runtime/runtime_sources.h"

// The JavaSoft JDK and JRE keys, then the JRockit JRE and JDK keys: the
// order in which the registry is searched.
extern const RuntimeRegistryKey runtimeRegistryKeys[4];

// The runtime folder beside the executable at `modulePath`: the first of
// its folder, its "jre\" and its "runtime\" subfolder that holds
// "bin\java.dll"; empty when none does.
std::string findPrivateRuntime(const CodePage& cp, const std::string& modulePath, FileProbe& files);

// Appends the runtimes registered under `key` that meet the version bounds
// and hold an acceptable VM library, in enumeration order. Keys and values
// that cannot be read are skipped; the trace ends with what the key held.
void collectRegistryCandidates(const RuntimeCriteria& criteria, const CodePage& cp, RegistryReader& registry, FileProbe& files,
                               const RuntimeRegistryKey& key, std::vector<RuntimeCandidate>& candidates);

// Ranks `candidates` in place (a stable order: preferred first when the
// source is favoured, those with a server VM first for FavorServer, then
// higher versions first) and answers the first one that matches an entry
// of the preferred-versions list, tried in the list's order; else the first
// one. Null when there are none. The pointer is into `candidates`.
const RuntimeCandidate* chooseCandidate(const RuntimeCriteria& criteria, const CodePage& cp,
                                        std::vector<RuntimeCandidate>& candidates);

// Runs the four sources in order and stores the VM library found in
// `vmLibraryPath`; when the registered runtimes give none, the fallback
// sources (runtime_fallback.h) are ranked the same way before the user is
// asked. False only when the user confirmed no runtime.
bool locateVmLibrary(const RuntimeCriteria& criteria, RuntimeSearchSystem& system, std::string& vmLibraryPath);
