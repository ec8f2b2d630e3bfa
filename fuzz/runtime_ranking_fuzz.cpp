// The runtime search over a fake registry and file system: which runtimes
// become candidates, their ranking and the one chosen.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "runtime/runtime_search.h"

namespace {

class Files : public FileProbe {
public:
    std::set<std::string> present;
    bool exists(const std::string& path) override { return present.count(path) > 0; }
};

class Registry : public RegistryReader {
public:
    std::map<std::string, std::vector<std::string>> subkeys;
    std::map<std::string, std::string> javaHomes;
    bool subkeyNames(const std::string& keyPath, std::vector<std::string>& names) override {
        auto it = subkeys.find(keyPath);
        if (it == subkeys.end()) return false;
        names = it->second;
        return true;
    }
    bool readString(const std::string& keyPath, const std::string& valueName, std::string& value) override {
        auto it = javaHomes.find(keyPath);
        if (valueName != "JavaHome" || it == javaHomes.end()) return false;
        value = it->second;
        return true;
    }
};

class System : public RuntimeSearchSystem {
public:
    CodePage cp;
    Files fileSystem;
    Registry keys;
    const CodePage& codePage() override { return cp; }
    FileProbe& files() override { return fileSystem; }
    RegistryReader& registry() override { return keys; }
    bool modulePath(std::string& path) override {
        path = "C:\\App\\run.exe";
        return true;
    }
    // No JAVA_HOME and no other files: the fallback sources find nothing.
    std::string environmentValue(const char*) override { return std::string(); }
    bool readFileStart(const std::string&, std::size_t, std::string&) override { return false; }
    bool subfolderNames(const std::string&, std::vector<std::string>&) override { return false; }
    bool askUser(const std::string& message, std::string& vmLibraryPath) override {
        FUZZ_CHECK(!message.empty());
        vmLibraryPath = "C:\\Chosen\\bin\\client\\jvm.dll";
        return true;
    }
};

const char* const kVmPaths[] = {"bin\\server\\jvm.dll", "bin\\client\\jvm.dll", "bin\\classic\\jvm.dll",
                                "bin\\hotspot\\jvm.dll", "bin\\jrockit\\jvm.dll"};

// Whether `a` ranks strictly before `b`.
bool ranksBefore(const RuntimeCriteria& criteria, const RuntimeCandidate& a, const RuntimeCandidate& b) {
    if (criteria.favorSource && a.preferred != b.preferred) return a.preferred;
    if (criteria.jvmType == JvmType::FavorServer && a.hasServerVm != b.hasServerVm) return a.hasServerVm;
    return compare(a.version, b.version) > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    System system;
    system.cp = input.codePage();
    const CodePage& cp = system.cp;

    RuntimeCriteria criteria;
    std::uint8_t flags = input.byte();
    criteria.favorSource = flags & 1;
    criteria.jdkSource = flags & 2;
    criteria.jreSource = flags & 4;
    criteria.javaSoftAllowed = flags & 8;
    criteria.jrockitAllowed = flags & 16;
    criteria.javaSoftPreferred = flags & 32;
    criteria.jrockitPreferred = flags & 64;
    criteria.jvmType = static_cast<JvmType>(input.byte() % 3);
    criteria.minimumVersion.parse(cp, input.text(), 0);
    if (!criteria.maximumVersion.parse(cp, input.text(), 65535)) {
        for (std::int32_t& p : criteria.maximumVersion.parts) p = 65535;
    }
    for (int n = input.byte() % 4; n > 0; --n) criteria.preferredVersions.push_back(input.text());

    // Registered runtimes: a subkey name, then which VM libraries its folder holds.
    std::map<std::string, int> order;  // runtime folder -> registration order
    for (int k = 0; !input.empty() && k < 24; ++k) {
        const RuntimeRegistryKey& key = runtimeRegistryKeys[input.byte() % 4];
        std::string name = input.text();
        std::uint8_t libraries = input.byte();
        std::string home = "C:\\rt" + std::to_string(k);
        std::vector<std::string>& names = system.keys.subkeys[key.path];
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        names.push_back(name);
        if (libraries & 0x80) continue;  // no JavaHome value
        system.keys.javaHomes[std::string(key.path) + name] = home;
        std::string folder = home + (key.developmentKit ? "\\jre\\" : "\\");
        order[folder] = k;
        for (int b = 0; b < 5; ++b)
            if (libraries & (1 << b)) system.fileSystem.present.insert(folder + kVmPaths[b]);
    }

    std::vector<RuntimeCandidate> candidates;
    for (const RuntimeRegistryKey& key : runtimeRegistryKeys) {
        if (isKeySearched(criteria, key))
            collectRegistryCandidates(criteria, cp, system.keys, system.fileSystem, key, candidates);
    }
    for (const RuntimeCandidate& c : candidates) FUZZ_CHECK(order.count(c.home) == 1);
    const std::vector<RuntimeCandidate> collected = candidates;
    std::map<std::string, std::size_t> collectedAt;
    for (std::size_t i = 0; i < collected.size(); ++i) collectedAt[collected[i].home] = i;
    FUZZ_CHECK(collectedAt.size() == collected.size());

    const RuntimeCandidate* chosen = chooseCandidate(criteria, cp, candidates);
    FUZZ_CHECK((chosen == nullptr) == candidates.empty());
    FUZZ_CHECK(candidates.size() == collected.size());
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        // Ranked, and stable: equals keep the order in which they were collected.
        FUZZ_CHECK(!ranksBefore(criteria, candidates[i], candidates[i - 1]));
        if (!ranksBefore(criteria, candidates[i - 1], candidates[i]))
            FUZZ_CHECK(collectedAt[candidates[i - 1].home] < collectedAt[candidates[i].home]);
    }
    if (chosen) {
        FUZZ_CHECK(chosen >= &candidates.front() && chosen <= &candidates.back());
        // The first preferred-versions entry that any candidate meets picks
        // the best ranked of those; without one, the best ranked of all.
        const RuntimeCandidate* expected = &candidates.front();
        bool done = false;
        for (const std::string& text : criteria.preferredVersions) {
            JavaVersion wanted;
            wanted.parse(cp, text, 0);
            for (const RuntimeCandidate& c : candidates) {
                if (matchesPreferred(c.version, wanted)) {
                    expected = &c;
                    done = true;
                    break;
                }
            }
            if (done) break;
        }
        FUZZ_CHECK(chosen == expected);
    }

    // The whole search ends with a VM library that exists, or the user's.
    std::string vmLibraryPath;
    FUZZ_CHECK(locateVmLibrary(criteria, system, vmLibraryPath));
    FUZZ_CHECK(system.fileSystem.present.count(vmLibraryPath) == 1 ||
               vmLibraryPath == "C:\\Chosen\\bin\\client\\jvm.dll");
    if (chosen) FUZZ_CHECK(vmLibraryPath.compare(0, chosen->home.size(), chosen->home) == 0);
    return 0;
}
