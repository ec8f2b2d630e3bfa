#include "runtime/runtime_search.h"

#include <utility>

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

bool providerPreferred(const RuntimeCriteria& criteria, const RuntimeRegistryKey& key) {
    return key.javaSoft ? criteria.javaSoftPreferred : criteria.jrockitPreferred;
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
std::string rankVerdict(const RuntimeCriteria& criteria, const RuntimeCandidate& chosen, const RuntimeCandidate& other,
                        const std::string& matchedPreferred) {
    if (criteria.favorSource && chosen.preferred && !other.preferred)
        return "not chosen: not of the favoured source or provider";
    if (criteria.jvmType == JvmType::FavorServer && chosen.hasServerVm && !other.hasServerVm)
        return "not chosen: no server VM (JVM Type favor_server)";
    if (!matchedPreferred.empty())
        return "not chosen: " + format(chosen.version) + " matches preferred version " + matchedPreferred;
    return compare(other.version, chosen.version) < 0 ? "not chosen: lower version" : "not chosen: found later";
}

void traceRanking(const RuntimeCriteria& criteria, const std::vector<RuntimeCandidate>& ranked, const RuntimeCandidate& chosen,
                  const std::string& matchedPreferred) {
    for (const RuntimeCandidate& candidate : ranked) {
        std::string verdict =
            &candidate == &chosen ? std::string("chosen") : rankVerdict(criteria, chosen, candidate, matchedPreferred);
        trace("runtime", {"ranked ", format(candidate.version), " at ", candidate.home, ": ", verdict});
    }
}

}  // namespace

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

void collectRegistryCandidates(const RuntimeCriteria& criteria, const CodePage& cp, RegistryReader& registry, FileProbe& files,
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
    JvmType type = criteria.jvmType;
    if (key.javaSoft && !key.developmentKit && type == JvmType::FavorServer) type = JvmType::Default;
    bool preferred = (key.developmentKit ? criteria.jdkSource : criteria.jreSource) && providerPreferred(criteria, key);

    for (const std::string& name : names) {
        RuntimeCandidate candidate;
        candidate.version.parse(cp, name, 0);
        const std::string source = std::string(key.path) + name;
        if (!withinBounds(criteria, candidate.version)) {
            if (tracing()) {
                trace("runtime", {"registered ", source, " version ", format(candidate.version),
                                  ": not chosen: version outside ", versionRange(criteria)});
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

const RuntimeCandidate* chooseCandidate(const RuntimeCriteria& criteria, const CodePage& cp,
                                        std::vector<RuntimeCandidate>& candidates) {
    if (candidates.empty()) return nullptr;
    bool byPreference = criteria.favorSource;
    bool byServerVm = criteria.jvmType == JvmType::FavorServer;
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
    for (const std::string& text : criteria.preferredVersions) {
        JavaVersion wanted;
        wanted.parse(cp, text, 0);
        for (const RuntimeCandidate& candidate : candidates) {
            if (!matchesPreferred(candidate.version, wanted)) continue;
            if (tracing()) traceRanking(criteria, candidates, candidate, text);
            return &candidate;
        }
    }
    if (tracing()) traceRanking(criteria, candidates, candidates.front(), std::string());
    return &candidates.front();
}

bool locateVmLibrary(const RuntimeCriteria& criteria, RuntimeSearchSystem& system, std::string& vmLibraryPath) {
    const CodePage& cp = system.codePage();
    ProbeOnce files(system.files());

    if (tracing()) {
        trace("runtime",
              {"looking for version ", versionRange(criteria), ", JVM Type ", jvmTypeName(criteria.jvmType)});
    }
    auto take = [&](const std::string& folder, const char* source) {
        VmLibrary library = selectVmLibrary(files, folder, criteria.jvmType);
        if (tracing()) {
            if (library.found())
                trace("runtime", {source, " ", folder, ": chosen, VM library ", library.path});
            else
                trace("runtime", {source, " ", folder, ": ", noVmLibrary(criteria.jvmType)});
        }
        if (!library.found()) return false;
        vmLibraryPath = std::move(library.path);
        return true;
    };

    if (!criteria.jrePath.empty() && take(asFolder(cp, criteria.jrePath), "JRE Path")) return true;

    std::string modulePath;
    if (system.modulePath(modulePath)) {
        std::string folder = findPrivateRuntime(cp, modulePath, files);
        if (folder.empty() && tracing()) trace("runtime", "no private runtime (bin\\java.dll) beside the executable");
        if (!folder.empty() && take(folder, "private runtime")) return true;
    }

    std::vector<RuntimeCandidate> candidates;
    for (const RuntimeRegistryKey& key : runtimeRegistryKeys) {
        if (isKeySearched(criteria, key))
            collectRegistryCandidates(criteria, cp, system.registry(), files, key, candidates);
        else if (tracing())
            traceKeyNotSearched(key.path);
    }
    if (const RuntimeCandidate* chosen = chooseCandidate(criteria, cp, candidates)) {
        if (take(chosen->home, "registered runtime")) return true;
    }

    // Only a start that the keys above leave without a runtime looks further.
    candidates.clear();
    collectFallbackRuntimes(criteria, system, files, candidates);
    if (const RuntimeCandidate* chosen = chooseCandidate(criteria, cp, candidates)) {
        if (take(chosen->home, "fallback runtime")) return true;
    }

    // Runtimes of the other architecture only: say so rather than send the
    // user looking for Java that is already installed.
    if (tracing()) trace("runtime", "none found: asking the user");
    std::string message = files.otherArchitectureSeen()
                              ? otherArchitectureMessage()
                              : jreNotFoundMessage(criteria.jvmType, criteria.minimumVersion, criteria.maximumVersion);
    std::string chosen;
    if (!system.askUser(message, chosen)) {
        if (tracing()) trace("runtime", "the user chose none");
        return false;
    }
    if (tracing()) trace("runtime", {"the user chose ", chosen});
    vmLibraryPath = std::move(chosen);
    return true;
}
