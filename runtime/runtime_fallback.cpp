#include "runtime/runtime_fallback.h"

#include <set>

#include "base/trace.h"
#include "runtime/source_summary.h"

// Java 9+ installers write "JDK" and "JRE" beside the older keys; the
// OpenJDK MSI installers write "<maker>\<JDK|JRE>\<version>\<VM>\MSI" with
// the install folder in "Path". The other vendors' keys have changed between
// versions and their tools disagree, so their values are only hints: every
// folder they name still has to hold a runtime. None of these keys names a
// JRockit runtime.
const FallbackRegistryKey fallbackRegistryKeys[17] = {
    {"Software\\JavaSoft\\JDK\\", FallbackLayout::Subkey, {"JavaHome"}, RuntimeKind::Jdk, true},
    {"Software\\JavaSoft\\JRE\\", FallbackLayout::Subkey, {"JavaHome"}, RuntimeKind::Jre, true},
    {"Software\\Eclipse Adoptium\\JDK\\", FallbackLayout::Msi, {"Path"}, RuntimeKind::Jdk, true},
    {"Software\\Eclipse Adoptium\\JRE\\", FallbackLayout::Msi, {"Path"}, RuntimeKind::Jre, true},
    {"Software\\Microsoft\\JDK\\", FallbackLayout::Msi, {"Path"}, RuntimeKind::Jdk, true},
    {"Software\\AdoptOpenJDK\\JDK\\", FallbackLayout::Msi, {"Path"}, RuntimeKind::Jdk, true},
    {"Software\\AdoptOpenJDK\\JRE\\", FallbackLayout::Msi, {"Path"}, RuntimeKind::Jre, true},
    {"Software\\Eclipse Foundation\\JDK\\", FallbackLayout::Msi, {"Path"}, RuntimeKind::Jdk, true},
    {"Software\\Eclipse Foundation\\JRE\\", FallbackLayout::Msi, {"Path"}, RuntimeKind::Jre, true},
    {"Software\\Semeru\\JDK\\", FallbackLayout::Msi, {"Path"}, RuntimeKind::Jdk, true},
    {"Software\\Semeru\\JRE\\", FallbackLayout::Msi, {"Path"}, RuntimeKind::Jre, true},
    {"Software\\Azul Systems\\Zulu\\", FallbackLayout::Nested, {"InstallationPath"}, RuntimeKind::FromFolder, false},
    {"Software\\BellSoft\\Liberica\\", FallbackLayout::Nested, {"InstallationPath"}, RuntimeKind::FromFolder, false},
    {"Software\\BellSoft\\LibericaJDK\\", FallbackLayout::Nested, {"JavaHome"}, RuntimeKind::Jdk, false},
    {"Software\\BellSoft\\LibericaJRE\\", FallbackLayout::Nested, {"JavaHome"}, RuntimeKind::Jre, false},
    {"Software\\Amazon Corretto\\",
     FallbackLayout::Nested,
     {"JavaHome", "InstallationPath", "Path"},
     RuntimeKind::FromFolder,
     false},
    {"Software\\Amazon\\Corretto\\",
     FallbackLayout::Nested,
     {"JavaHome", "InstallationPath", "Path"},
     RuntimeKind::FromFolder,
     false},
};

namespace {

// Below each Program Files folder: where the installers of the common
// distributions put their runtimes, and where their archives are usually
// unpacked. "Microsoft" holds much besides Java; only its "jdk-..."
// folders are runtimes.
const char* const kVendorFolders[] = {"Java",     "Eclipse Adoptium", "AdoptOpenJDK",    "Zulu",
                                      "BellSoft", "Microsoft",        "Amazon Corretto", "Semeru"};

// Below a Nested key, how many levels deep a value is looked for.
const int kNestedDepth = 3;

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// `text` with ASCII capitals made small; the bytes of double-byte characters
// are left as they are.
std::string foldCase(const CodePage& cp, const std::string& text) {
    std::string folded = text;
    for (std::size_t i = 0; i < folded.size();) {
        std::size_t next = cp.next(folded, i);
        if (next == i + 1 && folded[i] >= 'A' && folded[i] <= 'Z') folded[i] = static_cast<char>(folded[i] + 32);
        i = next;
    }
    return folded;
}

bool kindSearched(const RuntimeCriteria& criteria, bool developmentKit) {
    return isKeySearched(criteria, RuntimeRegistryKey{"", developmentKit, true});
}

bool providerSearched(const RuntimeCriteria& criteria) {
    return criteria.javaSoftAllowed || criteria.javaSoftPreferred;
}

// Whether a source of `kind` is searched at all under the source and
// provider flags; a FromFolder source is, when either kind is.
bool sourceSearched(const RuntimeCriteria& criteria, RuntimeKind kind) {
    if (kind == RuntimeKind::Jdk) return kindSearched(criteria, true);
    if (kind == RuntimeKind::Jre) return kindSearched(criteria, false);
    return kindSearched(criteria, true) || kindSearched(criteria, false);
}

// Gathers the candidates of all fallback sources, each runtime folder once.
class FallbackCollector {
public:
    FallbackCollector(const RuntimeCriteria& criteria, RuntimeSearchSystem& system, FileProbe& files,
                      std::vector<RuntimeCandidate>& candidates)
        : criteria_(criteria), system_(system), cp_(system.codePage()), files_(files), candidates_(candidates) {}

    // Ends with the trace's summary of what the key held.
    void fromKey(const FallbackRegistryKey& key) {
        RegistryReader& registry = system_.registry();
        SourceSummary summary;
        summary_ = &summary;
        std::vector<std::string> names;
        if (!registry.subkeyNames(key.path, names)) summary.keyAbsent();
        std::vector<std::string> vmNames;
        for (const std::string& name : names) {
            const std::string versionKey = key.path + name + "\\";
            std::string nameVersion = key.namedByVersion ? name : std::string();
            if (key.layout == FallbackLayout::Subkey) {
                if (!readValues(key, versionKey, nameVersion, name)) noValue(key, name);
            } else if (key.layout == FallbackLayout::Nested) {
                if (!walk(key, versionKey, nameVersion, 1, name)) noValue(key, name);
            } else if (registry.subkeyNames(versionKey, vmNames) && !vmNames.empty()) {
                // One install per VM ("hotspot", "openj9", ...) under the version.
                for (const std::string& vm : vmNames) {
                    if (!readValues(key, versionKey + vm + "\\MSI\\", nameVersion, name + "\\" + vm))
                        noValue(key, name + "\\" + vm);
                }
            } else {
                verdict(name, sourceVerdict::noVmSubkey);
            }
        }
        summary_ = nullptr;
        if (tracing()) traceSourceSummary(key.path, summary);
    }

    // `source` says where `value` came from, for the trace; `nameVersion` is
    // the version to take when the folder has no "release" file. With
    // `mayBeNoFolder` (a value that no search found), a value that names no
    // folder is said to be none rather than read as a runtime without a
    // version. Answers the verdict for the source's summary.
    const char* consider(const std::string& source, const std::string& value, RuntimeKind kind,
                         const std::string& nameVersion, bool mayBeNoFolder = false) {
        std::vector<std::string> names;
        if (!isAbsolutePath(value) || (mayBeNoFolder && !system_.subfolderNames(asFolder(cp_, value), names))) {
            if (tracing()) trace("runtime", {source, " ", value, ": not chosen: not a folder from a drive or share"});
            return sourceVerdict::notAFolder;
        }
        const std::string home = asFolder(cp_, value);
        if (!seen_.insert(foldCase(cp_, home)).second) {
            if (tracing()) trace("runtime", {source, " at ", home, ": found before"});
            return sourceVerdict::foundBefore;
        }
        // JAVA_VERSION is among the first lines; MODULES, a long one, comes after it.
        std::string release;
        std::string text =
            system_.readFileStart(home + "release", 4096, release) ? releaseVersion(cp_, release) : std::string();
        if (text.empty()) text = nameVersion;
        JavaVersion version;
        version.parse(cp_, text, 0);
        const std::string head = source + " at " + home + " version " + format(version) + ": ";
        if (!withinBounds(criteria_, version)) {
            if (tracing()) trace("runtime", {head, "not chosen: version outside ", versionRange(criteria_)});
            return sourceVerdict::outsideRequirement;
        }
        std::string folder = home;
        VmLibrary library = selectVmLibrary(files_, home, criteria_.jvmType);
        // A Java 8 JDK runs from its "jre\".
        if (!library.found() && kind != RuntimeKind::Jre) {
            folder = home + "jre\\";
            library = selectVmLibrary(files_, folder, criteria_.jvmType);
        }
        if (!library.found()) {
            if (tracing()) trace("runtime", {head, noVmLibrary(criteria_.jvmType)});
            return noVmLibraryVerdict(criteria_.jvmType);
        }
        // A 9+ image tells a JDK from a JRE only by its tools.
        bool developmentKit = kind == RuntimeKind::Jdk || (kind == RuntimeKind::FromFolder &&
                                                           (folder != home || files_.exists(home + "bin\\javac.exe")));
        if (!kindSearched(criteria_, developmentKit)) {
            if (tracing()) trace("runtime", {head, "not chosen: its kind is not searched (JVM Source)"});
            return sourceVerdict::kindNotSearched;
        }
        if (tracing()) trace("runtime", {head, "acceptable, ", library.path});
        RuntimeCandidate candidate;
        candidate.version = version;
        candidate.home = std::move(folder);
        candidate.hasServerVm = library.server;
        candidate.preferred =
            (developmentKit ? criteria_.jdkSource : criteria_.jreSource) && criteria_.javaSoftPreferred;
        candidates_.push_back(std::move(candidate));
        return sourceVerdict::usable;
    }

    // The runtimes directly in `folder`.
    void fromFolder(const RuntimeFolder& folder) {
        std::vector<std::string> names;
        if (!system_.subfolderNames(folder.path, names)) {
            if (tracing()) trace("runtime", {"folder ", folder.path, ": not found"});
            return;
        }
        if (tracing()) trace("runtime", {"folder ", folder.path, ": ", traceList(names)});
        for (const std::string& name : names) {
            if (folder.onlyJdkDash && foldCase(cp_, name.substr(0, 4)) != "jdk-") continue;
            consider("listed", folder.path + name, RuntimeKind::FromFolder, std::string());
        }
    }

private:
    // Each value of `key.valueNames` that `keyPath` holds; true when one did.
    // `entry` names the key below the source's own, for the summary.
    bool readValues(const FallbackRegistryKey& key, const std::string& keyPath, const std::string& nameVersion,
                    const std::string& entry) {
        bool any = false;
        std::string value;
        for (const char* valueName : key.valueNames) {
            if (!valueName || !system_.registry().readString(keyPath, valueName, value)) continue;
            any = true;
            verdict(entry, consider("registered " + keyPath + valueName, value, key.kind, nameVersion));
        }
        return any;
    }

    // True when a value was found at some depth.
    bool walk(const FallbackRegistryKey& key, const std::string& keyPath, const std::string& nameVersion, int depth,
              const std::string& entry) {
        if (readValues(key, keyPath, nameVersion, entry)) return true;
        if (depth == kNestedDepth) return false;
        std::vector<std::string> names;
        if (!system_.registry().subkeyNames(keyPath, names)) return false;
        bool any = false;
        for (const std::string& name : names)
            any = walk(key, keyPath + name + "\\", nameVersion, depth + 1, entry + "\\" + name) || any;
        return any;
    }

    void verdict(const std::string& entry, const char* text) {
        if (summary_ && tracing()) summary_->add(entry, text);
    }
    void noValue(const FallbackRegistryKey& key, const std::string& entry) {
        if (summary_ && tracing()) summary_->add(entry, ("no " + std::string(key.valueNames[0]) + " value").c_str());
    }

    const RuntimeCriteria& criteria_;
    RuntimeSearchSystem& system_;
    const CodePage& cp_;
    FileProbe& files_;
    std::vector<RuntimeCandidate>& candidates_;
    std::set<std::string> seen_;
    SourceSummary* summary_ = nullptr;  // of the key being read
};

}  // namespace

std::string releaseVersion(const CodePage& cp, const std::string& releaseText) {
    static const char kKey[] = "JAVA_VERSION=";
    const std::size_t keyLength = sizeof kKey - 1;
    for (std::size_t line = 0; line < releaseText.size();) {
        std::size_t end = findChar(cp, releaseText, '\n', line);
        if (end == std::string::npos) end = releaseText.size();
        if (releaseText.compare(line, keyLength, kKey) == 0) {
            std::string value = releaseText.substr(line + keyLength, end - line - keyLength);
            if (!value.empty() && value.back() == '\r') value.pop_back();
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        line = end + 1;
    }
    return std::string();
}

bool isAbsolutePath(const std::string& path) {
    // "C:/jdk" too: the file functions take either slash.
    if (path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/'))
        return true;
    return path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
}

std::vector<RuntimeFolder> runtimeFolders(const CodePage& cp, RuntimeSearchSystem& system) {
    std::vector<RuntimeFolder> folders;
    std::set<std::string> seen;
    auto add = [&](const std::string& path, bool onlyJdkDash) {
        if (seen.insert(foldCase(cp, path)).second) folders.push_back({path, onlyJdkDash});
    };
    // A 32-bit program on 64-bit Windows sees the 32-bit Program Files as
    // ProgramFiles; the 64-bit one sees both as the same folder.
    const char* const programFiles[] = {"ProgramFiles", sizeof(void*) == 8 ? "ProgramW6432" : "ProgramFiles(x86)"};
    for (const char* variable : programFiles) {
        std::string root = system.environmentValue(variable);
        if (tracing()) trace("runtime", {"environment ", variable, ": ", root.empty() ? "not set" : root});
        if (!isAbsolutePath(root)) continue;
        root = asFolder(cp, root);
        for (const char* vendor : kVendorFolders) add(root + vendor + "\\", std::string(vendor) == "Microsoft");
    }
    // Per-user installs, and the runtimes that IDEs download.
    std::string local = system.environmentValue("LOCALAPPDATA");
    if (isAbsolutePath(local)) add(asFolder(cp, local) + "Programs\\Eclipse Adoptium\\", false);
    std::string profile = system.environmentValue("USERPROFILE");
    if (isAbsolutePath(profile)) add(asFolder(cp, profile) + ".jdks\\", false);
    return folders;
}

std::vector<std::string> runtimesOnPath(const CodePage& cp, FileProbe& files, const std::string& pathValue) {
    std::vector<std::string> homes;
    for (std::size_t start = 0; start <= pathValue.size();) {
        std::size_t end = findChar(cp, pathValue, ';', start);
        if (end == std::string::npos) end = pathValue.size();
        std::string entry = trimSpaces(cp, pathValue.substr(start, end - start));
        start = end + 1;
        if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
        if (endsWithBackslash(cp, entry)) entry.pop_back();
        std::size_t slash = findLastChar(cp, entry, '\\');
        if (slash == std::string::npos) {
            // Relative to whatever the working directory is: never a runtime.
            if (tracing() && foldCase(cp, entry) == "bin") trace("runtime", {"Path entry ", entry, ": not searched (relative)"});
            continue;
        }
        if (foldCase(cp, entry.substr(slash + 1)) != "bin") continue;
        if (files.exists(entry + "\\java.exe")) homes.push_back(entry.substr(0, slash + 1));
    }
    return homes;
}

void collectFallbackRuntimes(const RuntimeCriteria& criteria, RuntimeSearchSystem& system, FileProbe& files,
                             std::vector<RuntimeCandidate>& candidates) {
    if (tracing()) trace("runtime", "none of those usable: the keys of newer installers, JAVA_HOME, folders, Path");
    if (!providerSearched(criteria)) {
        if (tracing()) trace("runtime", "newer installers' runtimes not searched (VM Provider)");
        return;
    }
    FallbackCollector collector(criteria, system, files, candidates);
    for (const FallbackRegistryKey& key : fallbackRegistryKeys) {
        if (sourceSearched(criteria, key.kind))
            collector.fromKey(key);
        else if (tracing())
            traceKeyNotSearched(key.path);
    }
    if (!sourceSearched(criteria, RuntimeKind::FromFolder)) return;
    const CodePage& cp = system.codePage();
    std::string javaHome = system.environmentValue("JAVA_HOME");
    if (!javaHome.empty())
        collector.consider("JAVA_HOME", javaHome, RuntimeKind::FromFolder, std::string(), true);
    else if (tracing())
        trace("runtime", "JAVA_HOME not set");
    for (const RuntimeFolder& folder : runtimeFolders(cp, system)) collector.fromFolder(folder);
    if (tracing()) trace("runtime", "the Path's folders ending in bin with a java.exe");
    std::string path = system.environmentValue("PATH");
    for (const std::string& home : runtimesOnPath(cp, files, path))
        collector.consider("java.exe on the Path", home, RuntimeKind::FromFolder, std::string());
}
