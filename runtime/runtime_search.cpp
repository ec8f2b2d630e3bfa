#include "runtime/runtime_search.h"

#include <utility>

#include "launcher/launcher.h"
#include "base/trace.h"
#include "runtime/runtime_fallback.h"
#include "runtime/source_summary.h"
#include "runtime/version_requirement.h"

const RuntimeRegistryKey runtimeRegistryKeys[4] = {
    {"Software\\JavaSoft\\Java Development Kit\\", true, true},
    {"Software\\JavaSoft\\Java Runtime Environment\\", false, true},
    {"Software\\JRockit\\Java Runtime Environment\\", false, false},
    {"Software\\JRockit\\Java Development Kit\\", true, false},
};

namespace {

bool providerPreferred(const Launcher& launcher, const RuntimeRegistryKey& key) {
    return key.javaSoft ? launcher.javaSoftPreferred : launcher.jrockitPreferred;
}

bool isAllZero(const JavaVersion& v) {
    return v.parts[0] == 0 && v.parts[1] == 0 && v.parts[2] == 0 && v.parts[3] == 0;
}

// Remembers every answer for one search, so that no path is probed twice:
// the chosen candidate's folder is selected once more at the end.
class ProbeOnce : public FileProbe {
public:
    explicit ProbeOnce(FileProbe& files) : files_(files) {}

    // A search probes a few dozen paths at most: a list is enough, and far
    // smaller in the exe than a hash table.
    bool exists(const std::string& path) override {
        for (const auto& [known, answer] : answers_)
            if (known == path) return answer;
        bool answer = files_.exists(path);
        answers_.emplace_back(path, answer);
        return answer;
    }

    // Asked only of a library about to be chosen; remembers that one was
    // turned down, so the user can be told why nothing fits.
    bool matchesArchitecture(const std::string& path) override {
        if (files_.matchesArchitecture(path)) return true;
        if (tracing()) trace("runtime", {path, ": passed over: built for the other architecture"});
        otherArchitectureSeen_ = true;
        return false;
    }
    bool otherArchitectureSeen() const { return otherArchitectureSeen_; }

private:
    FileProbe& files_;
    std::vector<std::pair<std::string, bool>> answers_;
    bool otherArchitectureSeen_ = false;
};

const char* jvmTypeName(JvmType type) {
    return type == JvmType::Server ? "server" : type == JvmType::FavorServer ? "favor_server" : "default";
}

// Why a ranked candidate lost against the chosen one.
std::string rankVerdict(const Launcher& launcher, const RuntimeCandidate& chosen, const RuntimeCandidate& other,
                        const std::string& matchedPreferred) {
    if (launcher.favorSource && chosen.preferred && !other.preferred)
        return "not chosen: not of the favoured source or provider";
    if (launcher.jvmType == JvmType::FavorServer && chosen.hasServerVm && !other.hasServerVm)
        return "not chosen: no server VM (JVM Type favor_server)";
    if (!matchedPreferred.empty())
        return "not chosen: " + format(chosen.version) + " matches preferred version " + matchedPreferred;
    return compare(other.version, chosen.version) < 0 ? "not chosen: lower version" : "not chosen: found later";
}

void traceRanking(const Launcher& launcher, const std::vector<RuntimeCandidate>& ranked, const RuntimeCandidate& chosen,
                  const std::string& matchedPreferred) {
    for (const RuntimeCandidate& candidate : ranked) {
        std::string verdict =
            &candidate == &chosen ? std::string("chosen") : rankVerdict(launcher, chosen, candidate, matchedPreferred);
        trace("runtime", {"ranked ", format(candidate.version), " at ", candidate.home, ": ", verdict});
    }
}

}  // namespace

bool withinBounds(const Launcher& launcher, const JavaVersion& version) {
    // An all-zero maximum is a failed parse and means no upper bound.
    if (!isAllZero(launcher.maximumVersion) && compare(version, launcher.maximumVersion) > 0) return false;
    return compare(version, launcher.minimumVersion) >= 0;
}

std::string versionRange(const Launcher& launcher) {
    auto bound = [](const JavaVersion& v) { return isUnset(v) ? std::string("any") : format(v); };
    return bound(launcher.minimumVersion) + " to " + bound(launcher.maximumVersion);
}

const char* noVmLibrary(JvmType type) {
    return type == JvmType::Server ? "not chosen: no server VM (JVM Type server)" : "not chosen: no VM library";
}

const char* noVmLibraryVerdict(JvmType type) {
    return type == JvmType::Server ? sourceVerdict::noServerVm : sourceVerdict::noVmLibrary;
}

void traceSourceSummary(const char* keyPath, const SourceSummary& summary) {
    trace("runtime", {"registry HKLM\\", keyPath, ": ", summary.text()});
}

void traceKeyNotSearched(const char* keyPath) {
    trace("runtime", {"registry HKLM\\", keyPath, ": not searched (JVM Source, VM Provider)"});
}

bool isKeySearched(const Launcher& launcher, const RuntimeRegistryKey& key) {
    bool kind = launcher.favorSource || (key.developmentKit ? launcher.jdkSource : launcher.jreSource);
    bool provider = key.javaSoft ? launcher.javaSoftAllowed || launcher.javaSoftPreferred
                                 : launcher.jrockitAllowed || launcher.jrockitPreferred;
    return kind && provider;
}

bool endsWithBackslash(const CodePage& cp, const std::string& text) {
    return !text.empty() && findLastChar(cp, text, '\\') == text.size() - 1;
}

std::string asFolder(const CodePage& cp, const std::string& path) {
    return endsWithBackslash(cp, path) ? path : path + '\\';
}

std::string findPrivateRuntime(const CodePage& cp, const std::string& modulePath, FileProbe& files) {
    std::size_t slash = findLastChar(cp, modulePath, '\\');
    if (slash == std::string::npos) return std::string();
    const std::string folder = modulePath.substr(0, slash + 1);
    // "runtime\" is where the JDK's packaging tool puts the image that its
    // image linker made; older bundles use "jre\".
    for (const char* sub : {"", "jre\\", "runtime\\"}) {
        std::string candidate = folder + sub;
        if (files.exists(candidate + "bin\\java.dll")) return candidate;
    }
    return std::string();
}

void collectRegistryCandidates(const Launcher& launcher, const CodePage& cp, RegistryReader& registry, FileProbe& files,
                               const RuntimeRegistryKey& key, std::vector<RuntimeCandidate>& candidates) {
    SourceSummary summary;
    std::vector<std::string> names;
    if (!registry.subkeyNames(key.path, names)) {
        if (tracing()) {
            summary.keyAbsent();
            traceSourceSummary(key.path, summary);
        }
        return;
    }
    // Under FavorServer the JavaSoft JRE key is tested as Default: a runtime
    // with a client-type VM ranks as one without server VM, although the final
    // selection loads its server VM.
    JvmType type = launcher.jvmType;
    if (key.javaSoft && !key.developmentKit && type == JvmType::FavorServer) type = JvmType::Default;
    bool preferred = (key.developmentKit ? launcher.jdkSource : launcher.jreSource) && providerPreferred(launcher, key);

    for (const std::string& name : names) {
        RuntimeCandidate candidate;
        candidate.version.parse(cp, name, 0);
        const std::string source = std::string(key.path) + name;
        if (!withinBounds(launcher, candidate.version)) {
            if (tracing()) {
                trace("runtime", {"registered ", source, " version ", format(candidate.version),
                                  ": not chosen: version outside ", versionRange(launcher)});
                summary.add(name, sourceVerdict::outsideRequirement);
            }
            continue;
        }
        std::string home;
        if (!registry.readString(source, "JavaHome", home)) {
            if (tracing()) {
                trace("runtime", {"registered ", source, ": not chosen: no JavaHome value"});
                summary.add(name, sourceVerdict::noJavaHome);
            }
            continue;
        }
        home = asFolder(cp, home);
        if (key.developmentKit) home += "jre\\";
        VmLibrary library = selectVmLibrary(files, home, type);
        if (!library.found()) {
            if (tracing()) {
                trace("runtime", {"registered ", source, " at ", home, ": ", noVmLibrary(type)});
                summary.add(name, noVmLibraryVerdict(type));
            }
            continue;
        }
        if (tracing()) {
            trace("runtime", {"registered ", source, " at ", home, ": acceptable, ", library.path});
            summary.add(name, sourceVerdict::usable);
        }
        candidate.home = std::move(home);
        candidate.hasServerVm = library.server;
        candidate.preferred = preferred;
        candidates.push_back(std::move(candidate));
    }
    if (tracing()) traceSourceSummary(key.path, summary);
}

const RuntimeCandidate* chooseCandidate(const Launcher& launcher, const CodePage& cp,
                                        std::vector<RuntimeCandidate>& candidates) {
    if (candidates.empty()) return nullptr;
    bool byPreference = launcher.favorSource;
    bool byServerVm = launcher.jvmType == JvmType::FavorServer;
    auto ranksHigher = [&](const RuntimeCandidate& a, const RuntimeCandidate& b) {
        if (byPreference && a.preferred != b.preferred) return a.preferred;
        if (byServerVm && a.hasServerVm != b.hasServerVm) return a.hasServerVm;
        return compare(a.version, b.version) > 0;
    };
    // A stable insertion sort: equally ranked candidates keep the order they
    // were found in. The list is short, and this costs a fraction of the
    // library's merge sort in the exe.
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        std::size_t j = i;
        if (!ranksHigher(candidates[j], candidates[j - 1])) continue;
        RuntimeCandidate moving = std::move(candidates[j]);
        do {
            candidates[j] = std::move(candidates[j - 1]);
        } while (--j > 0 && ranksHigher(moving, candidates[j - 1]));
        candidates[j] = std::move(moving);
    }
    for (const std::string& text : launcher.preferredVersions) {
        JavaVersion wanted;
        wanted.parse(cp, text, 0);
        for (const RuntimeCandidate& candidate : candidates) {
            if (!matchesPreferred(candidate.version, wanted)) continue;
            if (tracing()) traceRanking(launcher, candidates, candidate, text);
            return &candidate;
        }
    }
    if (tracing()) traceRanking(launcher, candidates, candidates.front(), std::string());
    return &candidates.front();
}

bool locateVmLibrary(Launcher& launcher, RuntimeSearchSystem& system) {
    const CodePage& cp = system.codePage();
    ProbeOnce files(system.files());

    if (tracing()) {
        trace("runtime",
              {"looking for version ", versionRange(launcher), ", JVM Type ", jvmTypeName(launcher.jvmType)});
    }
    auto take = [&](const std::string& folder, const char* source) {
        VmLibrary library = selectVmLibrary(files, folder, launcher.jvmType);
        if (tracing()) {
            if (library.found())
                trace("runtime", {source, " ", folder, ": chosen, VM library ", library.path});
            else
                trace("runtime", {source, " ", folder, ": ", noVmLibrary(launcher.jvmType)});
        }
        if (!library.found()) return false;
        launcher.vmLibraryPath = std::move(library.path);
        return true;
    };

    if (!launcher.jrePath.empty() && take(asFolder(cp, launcher.jrePath), "JRE Path")) return true;

    std::string modulePath;
    if (system.modulePath(launcher, modulePath)) {
        std::string folder = findPrivateRuntime(cp, modulePath, files);
        if (folder.empty() && tracing()) trace("runtime", "no private runtime (bin\\java.dll) beside the executable");
        if (!folder.empty() && take(folder, "private runtime")) return true;
    }

    std::vector<RuntimeCandidate> candidates;
    for (const RuntimeRegistryKey& key : runtimeRegistryKeys) {
        if (isKeySearched(launcher, key))
            collectRegistryCandidates(launcher, cp, system.registry(), files, key, candidates);
        else if (tracing())
            traceKeyNotSearched(key.path);
    }
    if (const RuntimeCandidate* chosen = chooseCandidate(launcher, cp, candidates)) {
        if (take(chosen->home, "registered runtime")) return true;
    }

    // Only a start that the keys above leave without a runtime looks further.
    candidates.clear();
    collectFallbackRuntimes(launcher, system, files, candidates);
    if (const RuntimeCandidate* chosen = chooseCandidate(launcher, cp, candidates)) {
        if (take(chosen->home, "fallback runtime")) return true;
    }

    // Runtimes of the other architecture only: say so rather than send the
    // user looking for Java that is already installed.
    if (tracing()) trace("runtime", "none found: asking the user");
    std::string message = files.otherArchitectureSeen()
                              ? otherArchitectureMessage()
                              : jreNotFoundMessage(launcher.jvmType, launcher.minimumVersion, launcher.maximumVersion);
    std::string vmLibraryPath;
    if (!system.askUser(launcher, message, vmLibraryPath)) {
        if (tracing()) trace("runtime", "the user chose none");
        return false;
    }
    if (tracing()) trace("runtime", {"the user chose ", vmLibraryPath});
    launcher.vmLibraryPath = std::move(vmLibraryPath);
    return true;
}
