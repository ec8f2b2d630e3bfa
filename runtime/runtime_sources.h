#pragma once
// What every source of runtimes shares: the registry and system access the
// searches ask through, the candidate a source yields, the version bounds
// and provider flags every candidate meets, and the trace texts.
#include <cstddef>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/java_version.h"
#include "runtime/vm_library.h"
#include "settings/start_settings.h"

// Read-only access to keys under HKEY_LOCAL_MACHINE; key paths are relative
// to it and may end in "\".
class RegistryReader {
public:
    virtual ~RegistryReader() = default;
    // The subkey names of `keyPath`, enumerated by index from 0 until the
    // enumeration answers anything but success, in enumeration order. False
    // (and no names) when the key cannot be opened.
    virtual bool subkeyNames(const std::string& keyPath, std::vector<std::string>& names) = 0;
    // The string value `valueName` of `keyPath`. False when the key cannot
    // be opened, the size query fails or answers 0, or the data cannot be
    // read.
    virtual bool readString(const std::string& keyPath, const std::string& valueName, std::string& value) = 0;
};

// One registered runtime that passed the version and VM library filters.
struct RuntimeCandidate {
    JavaVersion version;       // the subkey name parsed with fill 0
    std::string home;          // runtime folder ending in "\" (a JDK's "jre\")
    bool hasServerVm = false;  // the selection for this folder found the server VM
    bool preferred = false;    // of the favoured kind and of a preferred provider
};

struct RuntimeRegistryKey {
    const char* path;     // under HKEY_LOCAL_MACHINE, ending in "\"
    bool developmentKit;  // a JDK key: the runtime lies in the "jre\" subfolder
    bool javaSoft;        // the JavaSoft provider; otherwise JRockit
};

// Whether `version` lies within the minimum and maximum version (an unset
// maximum is no upper bound).
bool withinBounds(const RuntimeCriteria& criteria, const JavaVersion& version);

// Texts of the start trace shared by the searches: the version bounds
// ("1.5 to any") and the verdict on a folder without an acceptable VM
// library.
std::string versionRange(const RuntimeCriteria& criteria);
const char* noVmLibrary(JvmType type);
// The same verdict as a source summary gives it (source_summary.h).
const char* noVmLibraryVerdict(JvmType type);

class SourceSummary;
// The trace lines of a registry source: "registry HKLM\<keyPath>: " and
// what the source held, or that the flags leave it out.
void traceSourceSummary(const char* keyPath, const SourceSummary& summary);
void traceKeyNotSearched(const char* keyPath);

// Whether `key` is searched under the source and provider flags.
bool isKeySearched(const RuntimeCriteria& criteria, const RuntimeRegistryKey& key);

// Whether the last character of `text` is "\" (the second byte of a
// double-byte character never is).
bool endsWithBackslash(const CodePage& cp, const std::string& text);
// `path` followed by "\" unless it already ends with one.
std::string asFolder(const CodePage& cp, const std::string& path);

// What the search asks the system between its steps.
class RuntimeSearchSystem {
public:
    virtual ~RuntimeSearchSystem() = default;
    virtual const CodePage& codePage() = 0;
    virtual FileProbe& files() = 0;
    virtual RegistryReader& registry() = 0;
    // The executable's full path; false when it is not known.
    virtual bool modulePath(std::string& path) = 0;
    // The value of the environment variable `name`; empty when it is not set.
    virtual std::string environmentValue(const char* name) = 0;
    // Up to `limit` bytes from the start of the file at `path`; false when
    // it cannot be opened or read.
    virtual bool readFileStart(const std::string& path, std::size_t limit, std::string& text) = 0;
    // The names of the folders directly in `folder` (which ends in "\"),
    // without "." and "..", in the order listed; false when it cannot be
    // listed.
    virtual bool subfolderNames(const std::string& folder, std::vector<std::string>& names) = 0;
    // The last resort: the user is told `message` and may pick a runtime.
    // True with its VM library when the user confirms one.
    virtual bool askUser(const std::string& message, std::string& vmLibraryPath) = 0;
};

