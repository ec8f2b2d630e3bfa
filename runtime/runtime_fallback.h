#pragma once
// Where today's Java runtimes are looked for when none of the runtimes
// registered under the JavaSoft and JRockit keys of older installers is
// usable: the keys of the Java 9+ installers and of the OpenJDK
// distributions' installers, JAVA_HOME, the folders that installers and
// unpacked archives use, and the "java.exe" on the Path. Every runtime found
// there meets the same version bounds, VM library selection and JDK/JRE
// preference as a registered one; its version is the JAVA_VERSION of its
// "release" file, so that a Java 8 is 1.8 whichever source named it.
#include <string>
#include <vector>

#include "runtime/runtime_sources.h"

// Whether a source says that its runtimes are JDKs or JREs, or leaves that
// to the folder (a JDK has "bin\javac.exe", or a VM only in "jre\").
enum class RuntimeKind { Jdk, Jre, FromFolder };

// How the install folder of each runtime is recorded under a key.
enum class FallbackLayout {
    // A value of each subkey.
    Subkey,
    // "Path" of "<version>\<VM name>\MSI", the layout that the OpenJDK MSI
    // installers share (their "JavaHome" there is a flag, not a folder).
    Msi,
    // A value of each subkey, or else of each of that subkey's subkeys:
    // vendors whose layout differs from version to version.
    Nested,
};

struct FallbackRegistryKey {
    const char* path;  // under HKEY_LOCAL_MACHINE, ending in "\"
    FallbackLayout layout;
    const char* valueNames[3];  // tried in order; unused entries are null
    RuntimeKind kind;
    // The subkeys are named by versions: the version of a runtime whose
    // folder has no "release" file.
    bool namedByVersion;
};

// In search order: the Java 9+ JavaSoft JDK and JRE keys, then the vendor
// keys.
extern const FallbackRegistryKey fallbackRegistryKeys[17];

// The value of JAVA_VERSION in the text of a runtime's "release" file,
// without its quotes; empty when the text has none.
std::string releaseVersion(const CodePage& cp, const std::string& releaseText);

// Whether `path` names a folder from the root of a drive ("C:\...") or a
// share ("\\server\..."): a relative value would be taken from the working
// directory.
bool isAbsolutePath(const std::string& path);

// The folders below which installers and unpacked archives put runtimes, in
// search order, each ending in "\", each once (compared ignoring case), from
// the environment `values` of ProgramFiles, ProgramFiles(x86) (32-bit) or
// ProgramW6432 (64-bit), LOCALAPPDATA and USERPROFILE. `onlyJdkDash` is set
// for the folders whose runtimes are only the subfolders named "jdk-...".
struct RuntimeFolder {
    std::string path;
    bool onlyJdkDash = false;
};
std::vector<RuntimeFolder> runtimeFolders(const CodePage& cp, RuntimeSearchSystem& system);

// The runtime folders named by the Path value `pathValue`: for each entry
// whose last part is "bin" and that holds "java.exe", the entry's parent,
// ending in "\", in the order of the entries.
std::vector<std::string> runtimesOnPath(const CodePage& cp, FileProbe& files, const std::string& pathValue);

// The fallback sources in order: the keys of `fallbackRegistryKeys`, then
// JAVA_HOME, the runtime folders and the Path, as far as the source and
// provider flags let them be searched (they count as JavaSoft runtimes). A
// runtime folder found twice counts once, as found first. Probes go through
// `files`.
void collectFallbackRuntimes(const RuntimeCriteria& criteria, RuntimeSearchSystem& system, FileProbe& files,
                             std::vector<RuntimeCandidate>& candidates);
