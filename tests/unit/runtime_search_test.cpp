#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/trace.h"
#include "runtime/runtime_fallback.h"
#include "runtime/runtime_search.h"
#include "runtime/source_summary.h"
#include "unit/support/recording_sink.h"

namespace {

class FakeFiles : public FileProbe {
public:
    std::set<std::string> present;
    std::vector<std::string> probes;

    std::set<std::string> otherArchitecture;  // present, but built for the other architecture
    std::vector<std::string> architectureChecks;

    bool exists(const std::string& path) override {
        probes.push_back(path);
        return present.count(path) > 0 || otherArchitecture.count(path) > 0;
    }
    bool matchesArchitecture(const std::string& path) override {
        architectureChecks.push_back(path);
        return otherArchitecture.count(path) == 0;
    }
};

class FakeRegistry : public RegistryReader {
public:
    // key path -> subkey names in enumeration order
    std::map<std::string, std::vector<std::string>> subkeys;
    // (key path, value name) -> string value
    std::map<std::pair<std::string, std::string>, std::string> values;
    std::vector<std::string> enumerated;  // key paths asked for their subkeys

    void add(const std::string& keyPath, const std::string& name, const char* javaHome) {
        subkeys[keyPath].push_back(name);
        if (javaHome) values[{keyPath + name, "JavaHome"}] = javaHome;
    }

    bool subkeyNames(const std::string& keyPath, std::vector<std::string>& names) override {
        enumerated.push_back(keyPath);
        auto it = subkeys.find(keyPath);
        if (it == subkeys.end()) return false;
        names = it->second;
        return true;
    }

    bool readString(const std::string& keyPath, const std::string& valueName, std::string& value) override {
        // Key paths may be given with or without their final "\".
        std::string path = keyPath;
        if (!path.empty() && path.back() == '\\') path.pop_back();
        auto it = values.find({path, valueName});
        if (it == values.end()) return false;
        value = it->second;
        return true;
    }
};

class FakeSystem : public RuntimeSearchSystem {
public:
    CodePage cp = CodePage::singleByte();
    FakeFiles fileSystem;
    FakeRegistry keys;
    std::string exePath = "C:\\App\\run.exe";
    bool exePathKnown = true;
    std::vector<std::string> messages;  // what the user was told
    std::string userChoice;             // empty: the user cancels
    std::map<std::string, std::string> environment;
    std::map<std::string, std::string> textFiles;
    std::vector<std::string> environmentReads;

    const CodePage& codePage() override { return cp; }
    FileProbe& files() override { return fileSystem; }
    RegistryReader& registry() override { return keys; }
    bool modulePath(std::string& path) override {
        path = exePathKnown ? exePath : std::string();
        return exePathKnown;
    }
    std::string environmentValue(const char* name) override {
        environmentReads.push_back(name);
        auto it = environment.find(name);
        return it == environment.end() ? std::string() : it->second;
    }
    bool readFileStart(const std::string& path, std::size_t limit, std::string& text) override {
        auto it = textFiles.find(path);
        if (it == textFiles.end()) return false;
        text = it->second.substr(0, limit);
        return true;
    }
    // folder (ending in "\") -> the folders directly in it
    std::map<std::string, std::vector<std::string>> folders;
    std::vector<std::string> folderListings;
    bool subfolderNames(const std::string& folder, std::vector<std::string>& names) override {
        folderListings.push_back(folder);
        auto it = folders.find(folder);
        if (it == folders.end()) return false;
        names = it->second;
        return true;
    }
    bool askUser(const std::string& message, std::string& vmLibraryPath) override {
        messages.push_back(message);
        vmLibraryPath = userChoice;
        return !userChoice.empty();
    }
};

const char* const kJavaSoftJdk = "Software\\JavaSoft\\Java Development Kit\\";
const char* const kJavaSoftJre = "Software\\JavaSoft\\Java Runtime Environment\\";
const char* const kJRockitJre = "Software\\JRockit\\Java Runtime Environment\\";
const char* const kJRockitJdk = "Software\\JRockit\\Java Development Kit\\";
const char* const kJdk9 = "Software\\JavaSoft\\JDK\\";
const char* const kJre9 = "Software\\JavaSoft\\JRE\\";
const char* const kAdoptiumJdk = "Software\\Eclipse Adoptium\\JDK\\";
const char* const kAdoptiumJre = "Software\\Eclipse Adoptium\\JRE\\";
const char* const kMicrosoftJdk = "Software\\Microsoft\\JDK\\";
const char* const kAdoptOpenJdkJre = "Software\\AdoptOpenJDK\\JRE\\";
const char* const kSemeruJdk = "Software\\Semeru\\JDK\\";
const char* const kEclipseFoundationJre = "Software\\Eclipse Foundation\\JRE\\";
const char* const kZulu = "Software\\Azul Systems\\Zulu\\";
const char* const kLiberica = "Software\\BellSoft\\Liberica\\";
const char* const kLibericaJdk = "Software\\BellSoft\\LibericaJDK\\";
const char* const kCorretto = "Software\\Amazon Corretto\\";
const char* const kAmazonCorretto = "Software\\Amazon\\Corretto\\";
const char* const kProgramFiles = "C:\\Program Files";
// The second Program Files folder that this build reads.
const char* const kOtherProgramFiles = sizeof(void*) == 8 ? "ProgramW6432" : "ProgramFiles(x86)";

// The flags that the "JVM Source" and "VM Provider" values set.
struct Sources {
    bool jdk, jre, favor;
};
const Sources kSourceDefault{true, true, true};
const Sources kFavorJre{false, true, true};
const Sources kOnlyJre{false, true, false};
const Sources kOnlyJdk{true, false, false};
const Sources kUnknownSource{false, false, false};

struct Providers {
    bool javaSoftAllowed, javaSoftPreferred, jrockitAllowed, jrockitPreferred;
};
const Providers kProviderDefault{true, true, false, false};
const Providers kFavorJRockit{true, false, true, true};
const Providers kAnyProvider{true, false, true, false};
const Providers kOnlyJRockit{false, false, true, true};

// One search: settings, registered runtimes, files, and what must come out.
struct Scenario {
    std::string name;
    Sources sources = kSourceDefault;
    Providers providers = kProviderDefault;
    JvmType jvmType = JvmType::Default;
    std::string minimum, maximum, jrePathValue;
    std::vector<std::string> preferredList;
    std::vector<std::string> rankingExpected;
    std::string pathExpected, messageExpected;
    FakeSystem system;

    explicit Scenario(std::string n) : name(std::move(n)) {}
    Scenario& source(Sources s) {
        sources = s;
        return *this;
    }
    Scenario& provider(Providers p) {
        providers = p;
        return *this;
    }
    Scenario& type(JvmType t) {
        jvmType = t;
        return *this;
    }
    Scenario& min(const char* v) {
        minimum = v;
        return *this;
    }
    Scenario& max(const char* v) {
        maximum = v;
        return *this;
    }
    Scenario& preferred(std::vector<std::string> list) {
        preferredList = std::move(list);
        return *this;
    }
    Scenario& jrePath(const char* folder) {
        jrePathValue = folder;
        return *this;
    }
    // A subkey `name` of `key` with "JavaHome" `home` (none when null), and
    // the runtime it names holding `kinds` (a JDK's in its "jre\").
    Scenario& registered(const char* key, const char* name, const char* home,
                         std::initializer_list<const char*> kinds = {}) {
        system.keys.add(key, name, home);
        if (home) {
            std::string folder = home;
            if (folder.back() != '\\') folder += '\\';
            runtime(std::string(key).find("Development Kit") != std::string::npos ? folder + "jre\\" : folder, kinds);
        }
        return *this;
    }
    Scenario& emptyKey(const char* key) {
        system.keys.subkeys[key];
        return *this;
    }
    // The string value `valueName` = `home` (none when null) of the key
    // `root` followed by the subkeys `below`, and the runtime in `home`
    // holding `kinds` (as for runtime; "jre/" kinds in its "jre\").
    Scenario& value(const char* root, std::vector<std::string> below, const char* valueName, const char* home,
                    std::initializer_list<const char*> kinds = {}) {
        std::string path = root;
        for (const std::string& name : below) {
            std::vector<std::string>& names = system.keys.subkeys[path];
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
            path += name + "\\";
        }
        path.pop_back();
        if (home) system.keys.values[{path, valueName}] = home;
        if (home) runtime(std::string(home) + (std::string(home).back() == '\\' ? "" : "\\"), kinds);
        return *this;
    }
    // A "release" file in `folder` (ending in "\") with JAVA_VERSION `version`.
    Scenario& release(const std::string& folder, const char* version) {
        system.textFiles[folder + "release"] = std::string("IMPLEMENTOR=\"x\"\r\nJAVA_VERSION=\"") + version + "\"\r\n";
        return *this;
    }
    Scenario& file(const char* path) {
        system.fileSystem.present.insert(path);
        return *this;
    }
    Scenario& env(const char* name, const char* value) {
        system.environment[name] = value;
        return *this;
    }
    // The folder `folder` (ending in "\") listing `names`.
    Scenario& listed(const std::string& folder, std::vector<std::string> names) {
        system.folders[folder] = std::move(names);
        return *this;
    }
    // A version subkey of `key` with no subkeys of its own.
    Scenario& bareVersion(const char* key, const char* version) {
        system.keys.subkeys[key].push_back(version);
        return *this;
    }
    // A runtime in the layout of the OpenJDK MSI installers: "Path" of
    // `key`\`version`\`vm`\MSI (none when null); the runtime lies in `home`,
    // or in its "jre\" for the kinds given with a leading "jre/".
    Scenario& msi(const char* key, const char* version, const char* vm, const char* home,
                  std::initializer_list<const char*> kinds = {}) {
        std::string versionKey = std::string(key) + version + "\\";
        std::vector<std::string>& versions = system.keys.subkeys[key];
        if (std::find(versions.begin(), versions.end(), version) == versions.end()) versions.push_back(version);
        system.keys.subkeys[versionKey].push_back(vm);
        if (home) system.keys.values[{versionKey + vm + "\\MSI", "Path"}] = home;
        if (home) runtime(home, kinds);
        return *this;
    }
    // JAVA_HOME set to `home`, whose "release" file holds `release` (none
    // when null); unless `noFolder`, the folder exists.
    Scenario& javaHome(const char* home, const char* release, bool noFolder = false) {
        system.environment["JAVA_HOME"] = home;
        const std::string folder = std::string(home) + (std::string(home).back() == '\\' ? "" : "\\");
        if (!noFolder) system.folders.emplace(folder, std::vector<std::string>());
        if (release) system.textFiles[folder + "release"] = release;
        return *this;
    }
    // Files below `folder` (which ends in "\"): a VM library per kind given
    // ("client", "server", ...) and "java" for bin\java.dll.
    Scenario& runtime(const std::string& folder, std::initializer_list<const char*> kinds) {
        for (std::string kind : kinds) {
            std::string at = folder;
            if (kind.rfind("jre/", 0) == 0) {
                at += "jre\\";
                kind = kind.substr(4);
            }
            if (kind == "java")
                system.fileSystem.present.insert(at + "bin\\java.dll");
            else if (kind == "javac")
                system.fileSystem.present.insert(at + "bin\\javac.exe");
            else if (kind == "java.exe")
                system.fileSystem.present.insert(at + "bin\\java.exe");
            else
                system.fileSystem.present.insert(at + "bin\\" + kind + "\\jvm.dll");
        }
        return *this;
    }
    // The candidates in ranked order, as "version home [server] [preferred]".
    Scenario& ranked(std::vector<std::string> list) {
        rankingExpected = std::move(list);
        return *this;
    }
    Scenario& loads(const char* path) {
        pathExpected = path;
        return *this;
    }
    Scenario& fails(const char* message) {
        messageExpected = message;
        return *this;
    }

    RuntimeCriteria criteria() const {
        const CodePage& cp = system.cp;
        RuntimeCriteria c;
        c.jdkSource = sources.jdk;
        c.jreSource = sources.jre;
        c.favorSource = sources.favor;
        c.javaSoftAllowed = providers.javaSoftAllowed;
        c.javaSoftPreferred = providers.javaSoftPreferred;
        c.jrockitAllowed = providers.jrockitAllowed;
        c.jrockitPreferred = providers.jrockitPreferred;
        c.jvmType = jvmType;
        c.minimumVersion.parse(cp, minimum, 0);
        if (maximum == "any") {
            for (std::int32_t& part : c.maximumVersion.parts) part = 65535;
            c.maximumVersion.count = 4;
        } else {
            c.maximumVersion.parse(cp, maximum, 65535);
        }
        c.preferredVersions = preferredList;
        c.jrePath = jrePathValue;
        return c;
    }
};

std::string describe(const RuntimeCandidate& c) {
    return format(c.version) + " " + c.home + (c.hasServerVm ? " server" : "") + (c.preferred ? " preferred" : "");
}

std::vector<std::string> rankedCandidates(Scenario& s) {
    const RuntimeCriteria criteria = s.criteria();
    std::vector<RuntimeCandidate> candidates;
    for (const RuntimeRegistryKey& key : runtimeRegistryKeys) {
        if (isKeySearched(criteria, key))
            collectRegistryCandidates(criteria, s.system.cp, s.system.keys, s.system.fileSystem, key, candidates);
    }
    if (candidates.empty()) collectFallbackRuntimes(criteria, s.system, s.system.fileSystem, candidates);
    const RuntimeCandidate* chosen = chooseCandidate(criteria, s.system.cp, candidates);
    std::vector<std::string> out;
    for (const RuntimeCandidate& c : candidates) out.push_back((&c == chosen ? "* " : "") + describe(c));
    return out;
}

std::vector<Scenario> scenarios() {
    std::vector<Scenario> list;

    list.push_back(Scenario("configured folder without trailing backslash wins over everything")
                       .jrePath("D:\\cfg")
                       .runtime("D:\\cfg\\", {"client"})
                       .runtime("C:\\App\\", {"java", "client"})
                       .registered(kJavaSoftJre, "1.6.0_10", "C:\\jre16", {"client"})
                       .ranked({"* 1.6.0.10 C:\\jre16\\ preferred"})
                       .loads("D:\\cfg\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("configured folder without VM library falls through to the private runtime")
                       .jrePath("D:\\empty\\")
                       .runtime("D:\\empty\\", {"java"})
                       .runtime("C:\\App\\", {"java", "client"})
                       .loads("C:\\App\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("private runtime in the jre subfolder")
                       .runtime("C:\\App\\jre\\", {"java", "server"})
                       .registered(kJavaSoftJre, "1.6", "C:\\jre16", {"client"})
                       .ranked({"* 1.6 C:\\jre16\\ preferred"})
                       .loads("C:\\App\\jre\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("private runtime in the runtime subfolder comes before the registry")
                       .runtime("C:\\App\\runtime\\", {"java", "server"})
                       .registered(kJavaSoftJre, "1.6", "C:\\jre16", {"client"})
                       .ranked({"* 1.6 C:\\jre16\\ preferred"})
                       .loads("C:\\App\\runtime\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("the jre subfolder wins over the runtime subfolder")
                       .runtime("C:\\App\\jre\\", {"java", "client"})
                       .runtime("C:\\App\\runtime\\", {"java", "client"})
                       .loads("C:\\App\\jre\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("private runtime without VM library falls through to the registry")
                       .runtime("C:\\App\\", {"java"})
                       .runtime("C:\\App\\jre\\", {"java", "client"})
                       .registered(kJavaSoftJre, "1.6", "C:\\jre16", {"client"})
                       .ranked({"* 1.6 C:\\jre16\\ preferred"})
                       .loads("C:\\jre16\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("family and update subkeys with the same home are both candidates")
                       .registered(kJavaSoftJre, "1.6", "C:\\jre16", {"client"})
                       .registered(kJavaSoftJre, "1.6.0_10", "C:\\jre16\\", {"client"})
                       .ranked({"* 1.6.0.10 C:\\jre16\\ preferred", "1.6 C:\\jre16\\ preferred"})
                       .loads("C:\\jre16\\bin\\client\\jvm.dll"));
    list.push_back(
        Scenario("favor_JRE ranks every JRE before every JDK")
            .source(kFavorJre)
            .registered(kJavaSoftJdk, "1.8.0_1", "C:\\jdk18", {"client"})
            .registered(kJavaSoftJre, "1.5.0_22", "C:\\jre15", {"client"})
            .registered(kJavaSoftJre, "1.6.0_10", "C:\\jre16", {"client"})
            .ranked({"* 1.6.0.10 C:\\jre16\\ preferred", "1.5.0.22 C:\\jre15\\ preferred", "1.8.0.1 C:\\jdk18\\jre\\"})
            .loads("C:\\jre16\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("favor_JRE with the JRockit provider favoured ranks its JRE first")
                       .source(kFavorJre)
                       .provider(kFavorJRockit)
                       .registered(kJavaSoftJre, "1.7", "C:\\jre17", {"client"})
                       .registered(kJRockitJre, "1.6", "C:\\rock16", {"jrockit"})
                       .ranked({"* 1.6 C:\\rock16\\ preferred", "1.7 C:\\jre17\\"})
                       .loads("C:\\rock16\\bin\\jrockit\\jvm.dll"));
    list.push_back(Scenario("only_JRE ignores preferred: versions decide")
                       .source(kOnlyJre)
                       .provider(kFavorJRockit)
                       .registered(kJavaSoftJdk, "1.9", "C:\\jdk19", {"client"})
                       .registered(kJavaSoftJre, "1.7", "C:\\jre17", {"client"})
                       .registered(kJRockitJre, "1.6", "C:\\rock16", {"jrockit"})
                       .ranked({"* 1.7 C:\\jre17\\", "1.6 C:\\rock16\\ preferred"})
                       .loads("C:\\jre17\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("only_JDK searches the JDK keys of the allowed provider")
                       .source(kOnlyJdk)
                       .provider(kOnlyJRockit)
                       .registered(kJavaSoftJdk, "1.9", "C:\\jdk19", {"client"})
                       .registered(kJRockitJre, "1.8", "C:\\rock18", {"jrockit"})
                       .registered(kJRockitJdk, "1.6", "C:\\rockjdk16", {"jrockit"})
                       .ranked({"* 1.6 C:\\rockjdk16\\jre\\ preferred"})
                       .loads("C:\\rockjdk16\\jre\\bin\\jrockit\\jvm.dll"));
    list.push_back(Scenario("any provider: nothing is preferred, versions decide")
                       .provider(kAnyProvider)
                       .registered(kJavaSoftJre, "1.5", "C:\\jre15", {"client"})
                       .registered(kJRockitJre, "1.6", "C:\\rock16", {"jrockit"})
                       .ranked({"* 1.6 C:\\rock16\\", "1.5 C:\\jre15\\"})
                       .loads("C:\\rock16\\bin\\jrockit\\jvm.dll"));
    list.push_back(Scenario("default provider does not search JRockit")
                       .registered(kJavaSoftJre, "1.5", "C:\\jre15", {"client"})
                       .registered(kJRockitJre, "1.6", "C:\\rock16", {"jrockit"})
                       .registered(kJRockitJdk, "1.7", "C:\\rockjdk17", {"jrockit"})
                       .ranked({"* 1.5 C:\\jre15\\ preferred"})
                       .loads("C:\\jre15\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("server type rejects a client-only JRE")
                       .type(JvmType::Server)
                       .registered(kJavaSoftJre, "1.6", "C:\\jre16", {"client", "server"})
                       .registered(kJavaSoftJre, "1.7", "C:\\jre17", {"client", "hotspot"})
                       .ranked({"* 1.6 C:\\jre16\\ server preferred"})
                       .loads("C:\\jre16\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("server type with only client VMs: the user is asked with the server wording")
                       .type(JvmType::Server)
                       .registered(kJavaSoftJre, "1.7", "C:\\jre17", {"client"})
                       .runtime("C:\\App\\", {"java", "client"})
                       .fails("The Java Runtime Environment (JRE) was not found. Please  download and install a JRE "
                              "with a server JVM (latest version) from:"));
    list.push_back(Scenario("favor_server: a JDK whose jre has a server VM beats a higher client-only JRE")
                       .type(JvmType::FavorServer)
                       .registered(kJavaSoftJdk, "1.6.0_5", "C:\\jdk16", {"client", "server"})
                       .registered(kJavaSoftJre, "1.7", "C:\\jre17", {"client"})
                       .ranked({"* 1.6.0.5 C:\\jdk16\\jre\\ server preferred", "1.7 C:\\jre17\\ preferred"})
                       .loads("C:\\jdk16\\jre\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("favor_server: the JavaSoft JRE key is tested as Default")
                       .type(JvmType::FavorServer)
                       .registered(kJavaSoftJdk, "1.5", "C:\\jdk15", {"server"})
                       .registered(kJavaSoftJre, "1.6", "C:\\jre16", {"client", "server"})
                       .ranked({"* 1.5 C:\\jdk15\\jre\\ server preferred", "1.6 C:\\jre16\\ preferred"})
                       .loads("C:\\jdk15\\jre\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("favor_server: a chosen JavaSoft JRE loads its server VM")
                       .type(JvmType::FavorServer)
                       .registered(kJavaSoftJre, "1.6", "C:\\jre16", {"client", "server"})
                       .ranked({"* 1.6 C:\\jre16\\ preferred"})
                       .loads("C:\\jre16\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("favor_server: the JRockit JRE key is tested as FavorServer")
                       .type(JvmType::FavorServer)
                       .provider(kAnyProvider)
                       .registered(kJavaSoftJre, "1.7", "C:\\jre17", {"client", "server"})
                       .registered(kJRockitJre, "1.6", "C:\\rock16", {"jrockit", "server"})
                       .ranked({"* 1.6 C:\\rock16\\ server", "1.7 C:\\jre17\\"})
                       .loads("C:\\rock16\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("maximum 1.5 with only 1.6 installed: the user is asked")
                       .max("1.5")
                       .registered(kJavaSoftJre, "1.6", "C:\\jre16", {"client"})
                       .registered(kJavaSoftJre, "1.6.0_10", "C:\\jre16", {"client"})
                       .ranked({})
                       .fails("The Java Runtime Environment (JRE) was not found. Please  download and install a JRE "
                              "(maximum version 1.5) from:"));
    list.push_back(Scenario("maximum 1.6 admits every 1.6 update, minimum 1.5 rejects 1.4")
                       .min("1.5")
                       .max("1.6")
                       .registered(kJavaSoftJre, "1.4.2", "C:\\jre14", {"client"})
                       .registered(kJavaSoftJre, "1.5", "C:\\jre15", {"client"})
                       .registered(kJavaSoftJre, "1.6.0_99", "C:\\jre16", {"client"})
                       .registered(kJavaSoftJre, "1.7", "C:\\jre17", {"client"})
                       .ranked({"* 1.6.0.99 C:\\jre16\\ preferred", "1.5 C:\\jre15\\ preferred"})
                       .loads("C:\\jre16\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("no maximum: a name without digits is 0.0.0.0 and still a candidate")
                       .registered(kJavaSoftJre, "Latest", "C:\\jrex", {"client"})
                       .registered(kJavaSoftJre, "9", "C:\\jre9", {"client"})
                       .ranked({"* 9.0 C:\\jre9\\ preferred", "0.0.0.0 C:\\jrex\\ preferred"})
                       .loads("C:\\jre9\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("a minimum rejects a name without digits")
                       .min("1.1")
                       .registered(kJavaSoftJre, "Latest", "C:\\jrex", {"client"})
                       .ranked({})
                       .fails("The Java Runtime Environment (JRE) was not found. Please  download and install a JRE "
                              "(minimum version 1.1) from:"));
    list.push_back(Scenario("preferred versions override the ranking, tried in their order")
                       .preferred({"1.4", "1.5", "1.6"})
                       .registered(kJavaSoftJre, "1.5.0_22", "C:\\jre15", {"client"})
                       .registered(kJavaSoftJre, "1.6.0_10", "C:\\jre16", {"client"})
                       .ranked({"1.6.0.10 C:\\jre16\\ preferred", "* 1.5.0.22 C:\\jre15\\ preferred"})
                       .loads("C:\\jre15\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("a full preferred version matches only itself; the ranking picks among matches")
                       .preferred({"1.6.0_7", "1.7"})
                       .registered(kJavaSoftJre, "1.6.0_7", "C:\\jre16u7", {"client"})
                       .registered(kJavaSoftJre, "1.6.0_10", "C:\\jre16u10", {"client"})
                       .registered(kJavaSoftJre, "1.7.0_1", "C:\\jre17u1", {"client"})
                       .registered(kJavaSoftJre, "1.7.0_2", "C:\\jre17u2", {"client"})
                       .ranked({"1.7.0.2 C:\\jre17u2\\ preferred", "1.7.0.1 C:\\jre17u1\\ preferred",
                                "1.6.0.10 C:\\jre16u10\\ preferred", "* 1.6.0.7 C:\\jre16u7\\ preferred"})
                       .loads("C:\\jre16u7\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("no preferred entry matches: the first ranked is taken")
                       .preferred({"1.4", "", "x"})
                       .registered(kJavaSoftJre, "1.5", "C:\\jre15", {"client"})
                       .registered(kJavaSoftJre, "1.6", "C:\\jre16", {"client"})
                       .ranked({"* 1.6 C:\\jre16\\ preferred", "1.5 C:\\jre15\\ preferred"})
                       .loads("C:\\jre16\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("unrecognised JVM Source searches no key")
                       .source(kUnknownSource)
                       .registered(kJavaSoftJdk, "1.6", "C:\\jdk16", {"client"})
                       .registered(kJavaSoftJre, "1.6", "C:\\jre16", {"client"})
                       .ranked({})
                       .fails("The Java Runtime Environment (JRE) was not found. Please  download and install a JRE "
                              "(latest version) from:"));
    list.push_back(Scenario("equal candidates keep discovery order: key order, then enumeration order")
                       .registered(kJavaSoftJdk, "1.6.0_10", "C:\\jdk16", {"client"})
                       .registered(kJavaSoftJre, "1.6.0_10", "C:\\jre16a", {"client"})
                       .registered(kJavaSoftJre, "1.6.0.10", "C:\\jre16b", {"client"})
                       .ranked({"* 1.6.0.10 C:\\jdk16\\jre\\ preferred", "1.6.0.10 C:\\jre16a\\ preferred",
                                "1.6.0.10 C:\\jre16b\\ preferred"})
                       .loads("C:\\jdk16\\jre\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("subkeys without JavaHome or without VM library are skipped")
                       .registered(kJavaSoftJre, "1.8", nullptr)
                       .registered(kJavaSoftJre, "1.7", "C:\\novm", {"java"})
                       .registered(kJavaSoftJre, "1.6", "C:\\jre16", {"client"})
                       .ranked({"* 1.6 C:\\jre16\\ preferred"})
                       .loads("C:\\jre16\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("absent and empty keys contribute nothing")
                       .emptyKey(kJavaSoftJdk)
                       .ranked({})
                       .fails("The Java Runtime Environment (JRE) was not found. Please  download and install a JRE "
                              "(latest version) from:"));

    // Fallback sources: asked only when the four keys above give nothing.
    const char* const release21 =
        "IMPLEMENTOR=\"Eclipse Adoptium\"\r\nJAVA_VERSION=\"21.0.1\"\r\nMODULES=\"java.base\"\r\n";
    list.push_back(
        Scenario("a JDK 21 registered twice under JavaSoft\\JDK is one runtime, of its release file's version")
            .registered(kJdk9, "21", "C:\\jdk-21", {"server"})
            .registered(kJdk9, "21.0.1", "C:\\JDK-21\\", {"server"})
            .release("C:\\jdk-21\\", "21.0.1")
            .ranked({"* 21.0.1 C:\\jdk-21\\ server preferred"})
            .loads("C:\\jdk-21\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("a JDK 21 registered only under the Eclipse Adoptium key")
                       .msi(kAdoptiumJdk, "21.0.1.12", "hotspot", "C:\\Temurin\\jdk-21.0.1.12-hotspot\\", {"server"})
                       .ranked({"* 21.0.1.12 C:\\Temurin\\jdk-21.0.1.12-hotspot\\ server preferred"})
                       .loads("C:\\Temurin\\jdk-21.0.1.12-hotspot\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("a JDK 21 named only by JAVA_HOME, its version from the release file")
                       .javaHome("C:\\jdk21", release21)
                       .runtime("C:\\jdk21\\", {"server", "javac"})
                       .min("17")
                       .ranked({"* 21.0.1 C:\\jdk21\\ server preferred"})
                       .loads("C:\\jdk21\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("fallback sources are ranked together: the highest version wins whatever its source")
                       .registered(kJdk9, "17", "C:\\jdk17", {"server"})
                       .msi(kMicrosoftJdk, "21.0.1.12", "hotspot", "C:\\ms21\\", {"server"})
                       .javaHome("C:\\jdk11\\", "JAVA_VERSION=\"11.0.21\"\n")
                       .runtime("C:\\jdk11\\", {"server", "javac"})
                       .ranked({"* 21.0.1.12 C:\\ms21\\ server preferred", "17.0 C:\\jdk17\\ server preferred",
                                "11.0.21 C:\\jdk11\\ server preferred"})
                       .loads("C:\\ms21\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("fallback candidates meet the version bounds and the preferred versions")
                       .min("11")
                       .max("17")
                       .preferred({"11"})
                       .registered(kJdk9, "17.0.9", "C:\\jdk17", {"server"})
                       .registered(kJdk9, "9", "C:\\jdk9", {"server"})
                       .msi(kAdoptiumJdk, "21.0.1.12", "hotspot", "C:\\t21\\", {"server"})
                       .msi(kAdoptiumJdk, "11.0.21.9", "hotspot", "C:\\t11\\", {"server"})
                       .ranked({"17.0.9 C:\\jdk17\\ server preferred", "* 11.0.21.9 C:\\t11\\ server preferred"})
                       .loads("C:\\t11\\bin\\server\\jvm.dll"));
    list.push_back(
        Scenario("a Java 8 JDK under a vendor key runs from its jre subfolder; 1.8.0_392 in JAVA_HOME parses")
            .msi(kAdoptiumJdk, "8.0.392.8", "hotspot", "C:\\t8\\", {"jre/server"})
            .javaHome("C:\\jdk8", "JAVA_VERSION=\"1.8.0_392\"\n")
            .runtime("C:\\jdk8\\", {"jre/client"})
            .ranked({"* 8.0.392.8 C:\\t8\\jre\\ server preferred", "1.8.0.392 C:\\jdk8\\jre\\ preferred"})
            .loads("C:\\t8\\jre\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("only_JRE: JDK keys and a JDK in JAVA_HOME are not searched; each VM of a version counts")
                       .source(kOnlyJre)
                       .registered(kJdk9, "21", "C:\\jdk21", {"server"})
                       .registered(kJre9, "10", "C:\\jre10", {"server"})
                       .msi(kAdoptOpenJdkJre, "11.0.9.11", "hotspot", "C:\\hs11\\", {"server"})
                       .msi(kAdoptOpenJdkJre, "11.0.9.11", "openj9", "C:\\j9-11\\", {"server"})
                       .msi(kAdoptiumJre, "17.0.9.9", "hotspot", nullptr)
                       .javaHome("C:\\jdk17", "JAVA_VERSION=\"17.0.9\"")
                       .runtime("C:\\jdk17\\", {"server", "javac"})
                       .ranked({"* 11.0.9.11 C:\\hs11\\ server preferred", "11.0.9.11 C:\\j9-11\\ server preferred",
                                "10.0 C:\\jre10\\ server preferred"})
                       .loads("C:\\hs11\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("favor_JRE ranks a JRE in JAVA_HOME before a higher JDK")
                       .source(kFavorJre)
                       .registered(kJdk9, "21", "C:\\jdk21", {"server"})
                       .javaHome("C:\\jre17", "JAVA_VERSION=\"17\"")
                       .runtime("C:\\jre17\\", {"server"})
                       .ranked({"* 17.0 C:\\jre17\\ server preferred", "21.0 C:\\jdk21\\ server"})
                       .loads("C:\\jre17\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("a minimum rejects JAVA_HOME without a release file; unusable fallback entries are skipped")
                       .min("11")
                       .registered(kJdk9, "21", nullptr)
                       .registered(kJdk9, "17", "C:\\novm", {"java"})
                       .msi(kMicrosoftJdk, "21.0.1.12", "hotspot", nullptr)
                       .javaHome("C:\\jdk", nullptr)
                       .runtime("C:\\jdk\\", {"server", "javac"})
                       .ranked({})
                       .fails("The Java Runtime Environment (JRE) was not found. Please  download and install a JRE "
                              "(minimum version 11.0) from:"));
    // Not taken for a folder without a "release" file, which would be 0.0.0.0.
    list.push_back(Scenario("a JAVA_HOME that names no folder is no candidate")
                       .type(JvmType::Server)
                       .javaHome("C:\\gone", nullptr, true)
                       .runtime("C:\\gone\\", {"server"})
                       .ranked({})
                       .fails("The Java Runtime Environment (JRE) was not found. Please  download and install a JRE "
                              "with a server JVM (latest version) from:"));
    list.push_back(Scenario("a drive path with forward slashes is a folder from a drive")
                       .type(JvmType::Server)
                       .javaHome("C:/jdk", "JAVA_VERSION=\"21\"")
                       .runtime("C:/jdk\\", {"server"})
                       .ranked({"* 21.0 C:/jdk\\ server preferred"})
                       .loads("C:/jdk\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("without a minimum, JAVA_HOME without a release file is 0.0.0.0 and still a candidate")
                       .type(JvmType::Server)
                       .javaHome("C:\\jdk", nullptr)
                       .runtime("C:\\jdk\\", {"server"})
                       .ranked({"* 0.0.0.0 C:\\jdk\\ server preferred"})
                       .loads("C:\\jdk\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("server type rejects a fallback runtime without a server VM")
                       .type(JvmType::Server)
                       .registered(kJre9, "9", "C:\\jre9", {"client"})
                       .javaHome("C:\\jdk", nullptr)
                       .ranked({})
                       .fails("The Java Runtime Environment (JRE) was not found. Please  download and install a JRE "
                              "with a server JVM (latest version) from:"));
    list.push_back(Scenario("JRockit alone as provider: no fallback source is searched")
                       .provider(kOnlyJRockit)
                       .registered(kJdk9, "21", "C:\\jdk21", {"server"})
                       .javaHome("C:\\jdk21", release21)
                       .ranked({})
                       .fails("The Java Runtime Environment (JRE) was not found. Please  download and install a JRE "
                              "(latest version) from:"));

    // Vendor keys and folders: each alone finds its runtime; the version is
    // always the release file's.
    list.push_back(Scenario("Azul Zulu: InstallationPath of a Zulu subkey")
                       .value(kZulu, {"zulu-17"}, "InstallationPath", "C:\\Zulu\\zulu-17\\", {"server"})
                       .release("C:\\Zulu\\zulu-17\\", "17.0.9")
                       .ranked({"* 17.0.9 C:\\Zulu\\zulu-17\\ server preferred"})
                       .loads("C:\\Zulu\\zulu-17\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("BellSoft Liberica: InstallationPath one level further down, JavaHome of LibericaJDK")
                       .value(kLiberica, {"17", "jdk"}, "InstallationPath", "C:\\lib17", {"server"})
                       .release("C:\\lib17\\", "17.0.9")
                       .value(kLibericaJdk, {"11"}, "JavaHome", "C:\\lib11", {"server"})
                       .release("C:\\lib11\\", "11.0.21")
                       .ranked({"* 17.0.9 C:\\lib17\\ server preferred", "11.0.21 C:\\lib11\\ server preferred"})
                       .loads("C:\\lib17\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("IBM Semeru and the Eclipse Foundation key: the MSI layout")
                       .msi(kSemeruJdk, "17.0.9.9", "openj9", "C:\\semeru17\\", {"server"})
                       .msi(kEclipseFoundationJre, "11.0.2.9", "hotspot", "C:\\ef11\\", {"server"})
                       .ranked({"* 17.0.9.9 C:\\semeru17\\ server preferred", "11.0.2.9 C:\\ef11\\ server preferred"})
                       .loads("C:\\semeru17\\bin\\server\\jvm.dll"));
    list.push_back(
        Scenario("Amazon Corretto under either key, in any of the values tools name")
            .value(kCorretto, {"21"}, "JavaHome", "C:\\corretto21", {"server"})
            .release("C:\\corretto21\\", "21.0.1")
            .value(kAmazonCorretto, {"JDK", "17"}, "Path", "C:\\corretto17", {"server"})
            .release("C:\\corretto17\\", "17.0.9")
            .ranked({"* 21.0.1 C:\\corretto21\\ server preferred", "17.0.9 C:\\corretto17\\ server preferred"})
            .loads("C:\\corretto21\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("a Java 8 under a vendor key is 1.8 by its release file: Maximum Version 1.8 admits it")
                       .max("1.8")
                       .msi(kAdoptiumJdk, "8.0.392.8", "hotspot", "C:\\t8\\", {"jre/server"})
                       .release("C:\\t8\\", "1.8.0_392")
                       .msi(kAdoptiumJdk, "8.0.381.1", "hotspot", "C:\\t8old\\", {"jre/server"})
                       .ranked({"* 1.8.0.392 C:\\t8\\jre\\ server preferred"})
                       .loads("C:\\t8\\jre\\bin\\server\\jvm.dll"));
    list.push_back(Scenario("a vendor value that is no folder from a drive is not probed")
                       .value(kZulu, {"zulu-17"}, "InstallationPath", "zulu-17\\", {"server"})
                       .value(kCorretto, {"17"}, "JavaHome", "1")
                       .ranked({})
                       .fails("The Java Runtime Environment (JRE) was not found. Please  download and install a JRE "
                              "(latest version) from:"));
    list.push_back(Scenario("Program Files: the vendors' folders, Microsoft's jdk- ones only, each root once")
                       .env("ProgramFiles", kProgramFiles)
                       .env(kOtherProgramFiles, "C:\\PROGRAM FILES\\")
                       .listed("C:\\Program Files\\Java\\", {"jdk-17.0.9", "jre1.8.0_392"})
                       .listed("C:\\Program Files\\Microsoft\\", {"Edge", "jdk-21.0.1.12-hotspot"})
                       .runtime("C:\\Program Files\\Java\\jdk-17.0.9\\", {"server", "javac"})
                       .release("C:\\Program Files\\Java\\jdk-17.0.9\\", "17.0.9")
                       .runtime("C:\\Program Files\\Java\\jre1.8.0_392\\", {"client"})
                       .release("C:\\Program Files\\Java\\jre1.8.0_392\\", "1.8.0_392")
                       .runtime("C:\\Program Files\\Microsoft\\Edge\\", {"server"})
                       .runtime("C:\\Program Files\\Microsoft\\jdk-21.0.1.12-hotspot\\", {"server"})
                       .release("C:\\Program Files\\Microsoft\\jdk-21.0.1.12-hotspot\\", "21.0.1")
                       .ranked({"* 21.0.1 C:\\Program Files\\Microsoft\\jdk-21.0.1.12-hotspot\\ server preferred",
                                "17.0.9 C:\\Program Files\\Java\\jdk-17.0.9\\ server preferred",
                                "1.8.0.392 C:\\Program Files\\Java\\jre1.8.0_392\\ preferred"})
                       .loads("C:\\Program Files\\Microsoft\\jdk-21.0.1.12-hotspot\\bin\\server\\jvm.dll"));
    list.push_back(
        Scenario("the second Program Files folder, per-user installs and the IDEs' .jdks")
            .max("17")
            .env(kOtherProgramFiles, "D:\\Apps")
            .env("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local")
            .env("USERPROFILE", "C:\\Users\\u")
            .listed("D:\\Apps\\Zulu\\", {"zulu-11"})
            .runtime("D:\\Apps\\Zulu\\zulu-11\\", {"server"})
            .release("D:\\Apps\\Zulu\\zulu-11\\", "11.0.21")
            .listed("C:\\Users\\u\\AppData\\Local\\Programs\\Eclipse Adoptium\\", {"jdk-17.0.9.9-hotspot"})
            .runtime("C:\\Users\\u\\AppData\\Local\\Programs\\Eclipse Adoptium\\jdk-17.0.9.9-hotspot\\", {"server"})
            .release("C:\\Users\\u\\AppData\\Local\\Programs\\Eclipse Adoptium\\jdk-17.0.9.9-hotspot\\", "17.0.9")
            .listed("C:\\Users\\u\\.jdks\\", {"corretto-21.0.1", "openjdk-8"})
            .runtime("C:\\Users\\u\\.jdks\\corretto-21.0.1\\", {"server"})
            .release("C:\\Users\\u\\.jdks\\corretto-21.0.1\\", "21.0.1")
            .runtime("C:\\Users\\u\\.jdks\\openjdk-8\\", {"jre/server"})
            .release("C:\\Users\\u\\.jdks\\openjdk-8\\", "1.8.0_392")
            .ranked({"* 17.0.9 C:\\Users\\u\\AppData\\Local\\Programs\\Eclipse Adoptium\\jdk-17.0.9.9-hotspot\\ "
                     "server preferred",
                     "11.0.21 D:\\Apps\\Zulu\\zulu-11\\ server preferred",
                     "1.8.0.392 C:\\Users\\u\\.jdks\\openjdk-8\\jre\\ server preferred"})
            .loads("C:\\Users\\u\\AppData\\Local\\Programs\\Eclipse Adoptium\\jdk-17.0.9.9-hotspot\\bin\\server\\"
                   "jvm.dll"));
    list.push_back(
        Scenario("java.exe on the Path: the parent of its bin, quoted or not; other entries are not runtimes")
            .env("PATH",
                 "C:\\Windows\\system32;\"C:\\jdk 17\\bin\\\";C:\\ProgramData\\Oracle\\Java\\javapath;;"
                 "C:\\jre8\\BIN")
            .runtime("C:\\jdk 17\\", {"server", "javac", "java.exe"})
            .file("C:\\jre8\\BIN\\java.exe")
            .runtime("C:\\jre8\\", {"client"})
            .file("C:\\ProgramData\\Oracle\\Java\\javapath\\java.exe")
            .release("C:\\jre8\\", "1.8.0_392")
            .ranked({"* 1.8.0.392 C:\\jre8\\ preferred", "0.0.0.0 C:\\jdk 17\\ server preferred"})
            .loads("C:\\jre8\\bin\\client\\jvm.dll"));
    list.push_back(Scenario("a runtime named by a key, JAVA_HOME, its folder and the Path counts once, as the key's")
                       .source(kOnlyJdk)
                       .env("ProgramFiles", kProgramFiles)
                       .msi(kAdoptiumJdk, "17.0.9.9", "hotspot", "C:\\Program Files\\Eclipse Adoptium\\jdk-17\\",
                            {"server", "javac"})
                       .release("C:\\Program Files\\Eclipse Adoptium\\jdk-17\\", "17.0.9")
                       .javaHome("c:\\program files\\eclipse adoptium\\jdk-17", nullptr)
                       .listed("C:\\Program Files\\Eclipse Adoptium\\", {"jdk-17", "jre-17"})
                       .runtime("C:\\Program Files\\Eclipse Adoptium\\jre-17\\", {"server"})
                       .env("PATH", "C:\\Program Files\\Eclipse Adoptium\\jdk-17\\bin")
                       .runtime("C:\\Program Files\\Eclipse Adoptium\\jdk-17\\", {"java.exe"})
                       .ranked({"* 17.0.9 C:\\Program Files\\Eclipse Adoptium\\jdk-17\\ server preferred"})
                       .loads("C:\\Program Files\\Eclipse Adoptium\\jdk-17\\bin\\server\\jvm.dll"));
    return list;
}

TEST(LocateVmLibrary, Scenarios) {
    for (Scenario& s : scenarios()) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(rankedCandidates(s), s.rankingExpected);

        s.system.fileSystem.probes.clear();
        std::string vmLibraryPath;
        bool found = locateVmLibrary(s.criteria(), s.system, vmLibraryPath);
        if (s.messageExpected.empty()) {
            EXPECT_TRUE(found);
            EXPECT_EQ(vmLibraryPath, s.pathExpected);
            EXPECT_TRUE(s.system.messages.empty()) << "the user was asked";
        } else {
            EXPECT_FALSE(found);
            EXPECT_EQ(vmLibraryPath, "");
            EXPECT_EQ(s.system.messages, std::vector<std::string>{s.messageExpected});
        }
        // Not one path is asked about twice in one search.
        std::set<std::string> seen;
        for (const std::string& probe : s.system.fileSystem.probes)
            EXPECT_TRUE(seen.insert(probe).second) << "probed twice: " << probe;
    }
}

// Each registry source's trace ends with one line on what it held, so that
// a source that gave nothing says why without the lines before it.
TEST(LocateVmLibrary, TraceSaysWhatEachRegistrySourceHeld) {
    struct Case {
        Scenario search;
        std::vector<std::string> summaries;  // the "registry HKLM\..." lines, in order
    };
    std::vector<Case> cases;
    cases.push_back({Scenario("older keys: each version with its own verdict")
                         .min("1.8")
                         .registered(kJavaSoftJre, "1.6.0_45", "C:\\jre6", {"client"})
                         .registered(kJavaSoftJre, "1.8.0_202", "C:\\broken", {})
                         .registered(kJavaSoftJre, "1.8.0_300", nullptr)
                         .registered(kJavaSoftJre, "1.8.0_391", "C:\\jre8", {"client"}),
                     {"runtime: registry HKLM\\Software\\JavaSoft\\Java Development Kit\\: key absent",
                      "runtime: registry HKLM\\Software\\JavaSoft\\Java Runtime Environment\\: 4 versions: "
                      "1.6.0_45 outside the requirement, 1.8.0_202 no VM library, 1.8.0_300 no JavaHome value, "
                      "1.8.0_391 usable",
                      "runtime: registry HKLM\\Software\\JRockit\\Java Runtime Environment\\: not searched "
                      "(JVM Source, VM Provider)",
                      "runtime: registry HKLM\\Software\\JRockit\\Java Development Kit\\: not searched "
                      "(JVM Source, VM Provider)"}});
    cases.push_back(
        {Scenario("newer keys: JavaHome and MSI layouts, JVM Type server")
             .type(JvmType::Server)
             .max("17")
             .emptyKey(kJavaSoftJre)
             .registered(kJdk9, "11.0.2", "C:\\jdk11", {"client"})
             .registered(kJdk9, "21.0.1", "C:\\jdk21", {"server"})
             .registered(kJdk9, "17.0.1", nullptr)
             .msi(kAdoptiumJdk, "17.0.9.9", "hotspot", "C:\\temurin17\\", {"server"})
             .msi(kAdoptiumJdk, "17.0.9.9", "openj9", nullptr)
             .bareVersion(kAdoptiumJdk, "16.0.2.7")
             .value(kZulu, {"zulu-11", "jdk"}, "InstallationPath", "C:\\temurin17\\", {"server"})
             .value(kZulu, {"zulu-8"}, "InstallationPath", nullptr)
             .loads("C:\\temurin17\\bin\\server\\jvm.dll"),
         {"runtime: registry HKLM\\Software\\JavaSoft\\Java Development Kit\\: key absent",
          "runtime: registry HKLM\\Software\\JavaSoft\\Java Runtime Environment\\: key present, no versions",
          "runtime: registry HKLM\\Software\\JRockit\\Java Runtime Environment\\: not searched "
          "(JVM Source, VM Provider)",
          "runtime: registry HKLM\\Software\\JRockit\\Java Development Kit\\: not searched "
          "(JVM Source, VM Provider)",
          "runtime: registry HKLM\\Software\\JavaSoft\\JDK\\: 3 versions: 11.0.2 no server VM, "
          "21.0.1 outside the requirement, 17.0.1 no JavaHome value",
          "runtime: registry HKLM\\Software\\JavaSoft\\JRE\\: key absent",
          "runtime: registry HKLM\\Software\\Eclipse Adoptium\\JDK\\: 3 versions: "
          "17.0.9.9\\hotspot usable, 17.0.9.9\\openj9 no Path value, 16.0.2.7 no VM subkey",
          "runtime: registry HKLM\\Software\\Eclipse Adoptium\\JRE\\: key absent",
          "runtime: registry HKLM\\Software\\Microsoft\\JDK\\: key absent",
          "runtime: registry HKLM\\Software\\AdoptOpenJDK\\JDK\\: key absent",
          "runtime: registry HKLM\\Software\\AdoptOpenJDK\\JRE\\: key absent",
          "runtime: registry HKLM\\Software\\Eclipse Foundation\\JDK\\: key absent",
          "runtime: registry HKLM\\Software\\Eclipse Foundation\\JRE\\: key absent",
          "runtime: registry HKLM\\Software\\Semeru\\JDK\\: key absent",
          "runtime: registry HKLM\\Software\\Semeru\\JRE\\: key absent",
          // A vendor key's value may lie deeper; a folder named before counts once.
          "runtime: registry HKLM\\Software\\Azul Systems\\Zulu\\: 2 versions: "
          "zulu-11\\jdk found before, zulu-8 no InstallationPath value",
          "runtime: registry HKLM\\Software\\BellSoft\\Liberica\\: key absent",
          "runtime: registry HKLM\\Software\\BellSoft\\LibericaJDK\\: key absent",
          "runtime: registry HKLM\\Software\\BellSoft\\LibericaJRE\\: key absent",
          "runtime: registry HKLM\\Software\\Amazon Corretto\\: key absent",
          "runtime: registry HKLM\\Software\\Amazon\\Corretto\\: key absent"}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.search.name);
        RecordingSink sink;
        std::string vmLibraryPath;
        locateVmLibrary(c.search.criteria(), c.search.system, vmLibraryPath);
        std::vector<std::string> summaries;
        for (const std::string& line : sink.lines)
            if (line.rfind("runtime: registry HKLM\\", 0) == 0) summaries.push_back(line);
        EXPECT_EQ(summaries, c.summaries);
    }
}

TEST(SourceSummary, CountsItsEntries) {
    SourceSummary one;
    one.add("1.8.0_391", sourceVerdict::usable);
    EXPECT_EQ(one.text(), "1 version: 1.8.0_391 usable");
    SourceSummary absent;
    absent.keyAbsent();
    EXPECT_EQ(absent.text(), "key absent");
}

TEST(LocateVmLibrary, ConfirmedUserChoiceIsTheResult) {
    FakeSystem system;
    system.userChoice = "E:\\picked\\bin\\client\\jvm.dll";
    RuntimeCriteria criteria;
    criteria.jrePath = "D:\\missing";
    std::string vmLibraryPath;
    EXPECT_TRUE(locateVmLibrary(criteria, system, vmLibraryPath));
    EXPECT_EQ(vmLibraryPath, system.userChoice);
    EXPECT_EQ(system.messages.size(), 1u);
}

// No VM library is looked up in a folder that holds no "bin\java.dll", and
// an unknown module path skips the private step without ending the search.
TEST(LocateVmLibrary, PrivateStepProbesOnlyForJavaDll) {
    FakeSystem system;
    system.keys.add(kJavaSoftJre, "1.6", "C:\\jre16");
    system.fileSystem.present.insert("C:\\jre16\\bin\\client\\jvm.dll");
    system.fileSystem.present.insert("C:\\App\\bin\\client\\jvm.dll");
    std::string vmLibraryPath;
    ASSERT_TRUE(locateVmLibrary(RuntimeCriteria(), system, vmLibraryPath));
    EXPECT_EQ(vmLibraryPath, "C:\\jre16\\bin\\client\\jvm.dll");
    std::vector<std::string> appProbes;
    for (const std::string& probe : system.fileSystem.probes) {
        if (probe.rfind("C:\\App\\", 0) == 0) appProbes.push_back(probe);
    }
    EXPECT_EQ(appProbes, (std::vector<std::string>{"C:\\App\\bin\\java.dll", "C:\\App\\jre\\bin\\java.dll",
                                                   "C:\\App\\runtime\\bin\\java.dll"}));

    FakeSystem unknown;
    unknown.exePathKnown = false;
    unknown.keys = system.keys;
    unknown.fileSystem.present = system.fileSystem.present;
    std::string again;
    EXPECT_TRUE(locateVmLibrary(RuntimeCriteria(), unknown, again));
    EXPECT_EQ(again, "C:\\jre16\\bin\\client\\jvm.dll");
}

// A start that the four keys decide is decided as before, and asks
// nothing of the fallback sources: no key of theirs is opened, JAVA_HOME is
// not read.
TEST(LocateVmLibrary, ClassicChoiceIsUnchangedAndTheFallbackIsNotAsked) {
    Scenario s("classic and fallback runtimes");
    s.registered(kJavaSoftJre, "1.6", "C:\\jre16", {"client"})
        .registered(kJdk9, "21", "C:\\jdk21", {"server"})
        .msi(kAdoptiumJdk, "21.0.1.12", "hotspot", "C:\\t21\\", {"server"})
        .javaHome("C:\\jdk21", "JAVA_VERSION=\"21\"")
        .runtime("C:\\jdk21\\", {"javac"})
        .env("ProgramFiles", kProgramFiles)
        .listed("C:\\Program Files\\Java\\", {"jdk-21"})
        .runtime("C:\\Program Files\\Java\\jdk-21\\", {"server"})
        .env("PATH", "C:\\jdk21\\bin");
    std::string vmLibraryPath;
    ASSERT_TRUE(locateVmLibrary(s.criteria(), s.system, vmLibraryPath));
    EXPECT_EQ(vmLibraryPath, "C:\\jre16\\bin\\client\\jvm.dll");
    EXPECT_TRUE(s.system.environmentReads.empty());
    EXPECT_TRUE(s.system.folderListings.empty());
    for (const std::string& key : s.system.keys.enumerated) {
        for (const FallbackRegistryKey& fallback : fallbackRegistryKeys)
            EXPECT_NE(key.rfind(fallback.path, 0), 0u) << "fallback key opened: " << key;
    }
    for (const std::string& probe : s.system.fileSystem.probes)
        EXPECT_EQ(probe.find("21"), std::string::npos) << "fallback runtime probed: " << probe;

    // The same machine without the classic runtime: the fallback decides.
    s.system.keys.subkeys.erase(kJavaSoftJre);
    std::string again;
    ASSERT_TRUE(locateVmLibrary(s.criteria(), s.system, again));
    EXPECT_EQ(again, "C:\\t21\\bin\\server\\jvm.dll");
    EXPECT_EQ(s.system.environmentReads.front(), "JAVA_HOME");
}

TEST(ReleaseVersion, JavaVersionLineWithoutItsQuotes) {
    const CodePage& cp = CodePage::singleByte();
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"IMPLEMENTOR=\"Eclipse Adoptium\"\nJAVA_VERSION=\"17.0.9\"\nJAVA_VERSION_DATE=\"2023-10-17\"\n", "17.0.9"},
        {"JAVA_VERSION_DATE=\"2023-10-17\"\r\nJAVA_VERSION=\"21\"\r\n", "21"},
        {"JAVA_VERSION=\"1.8.0_392\"", "1.8.0_392"},
        {"JAVA_VERSION=11.0.2\n", "11.0.2"},
        {" JAVA_VERSION=\"9\"\nOS_NAME=\"Windows\"\n", ""},
        {"JAVA_RUNTIME_VERSION=\"17.0.9+9\"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(releaseVersion(cp, c.text), c.expected) << c.text;
}

// A registry value or variable taken as a folder must not depend on the
// working directory.
TEST(IsAbsolutePath, OnlyFoldersFromADriveOrAShare) {
    struct Case {
        const char* path;
        bool absolute;
    } cases[] = {
        {"C:\\jdk", true},  {"z:\\", true},   {"\\\\server\\share\\jdk", true},
        {"C:jdk", false},   {"\\jdk", false}, {"jdk\\", false},
        {"1", false},       {"", false},      {"\\\\\\x", false},
        {"1:\\jdk", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isAbsolutePath(c.path), c.absolute) << c.path;
}

TEST(FindPrivateRuntime, FolderOfTheExecutableStepsOverDoubleByteCharacters) {
    // 0x95 0x5C is one character of code page 932 whose second byte is "\".
    const std::string exe =
        "C:\\\x95\x5C"
        "app.exe";
    FakeFiles files;
    files.present.insert("C:\\bin\\java.dll");
    files.present.insert(
        "C:\\\x95\x5C"
        "app.exebin\\java.dll");
    EXPECT_EQ(findPrivateRuntime(CodePage::japanese(), exe, files), "C:\\");
    EXPECT_EQ(findPrivateRuntime(CodePage::japanese(), "run.exe", files), "");
}

TEST(AsFolder, AppendsABackslashOnlyWhenTheLastCharacterIsNotOne) {
    const CodePage& sjis = CodePage::japanese();
    EXPECT_EQ(asFolder(sjis, "C:\\jre"), "C:\\jre\\");
    EXPECT_EQ(asFolder(sjis, "C:\\jre\\"), "C:\\jre\\");
    EXPECT_EQ(asFolder(sjis, "C:\\\x95\x5C"), "C:\\\x95\x5C\\");
    EXPECT_EQ(asFolder(sjis, ""), "\\");
}

TEST(CollectRegistryCandidates, JdkHomeGetsItsJreSubfolderOnce) {
    FakeRegistry registry;
    registry.add(kJavaSoftJdk, "1.6", "C:\\jdk\\");
    registry.add(kJavaSoftJdk, "1.7", "C:\\\x95\x5C");
    FakeFiles files;
    files.present.insert("C:\\jdk\\jre\\bin\\client\\jvm.dll");
    files.present.insert("C:\\\x95\x5C\\jre\\bin\\client\\jvm.dll");
    std::vector<RuntimeCandidate> candidates;
    collectRegistryCandidates(RuntimeCriteria(), CodePage::japanese(), registry, files, runtimeRegistryKeys[0],
                              candidates);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].home, "C:\\jdk\\jre\\");
    EXPECT_EQ(candidates[1].home, "C:\\\x95\x5C\\jre\\");
}

// Many equal candidates, as a registry with many updates gives: the ranking
// keeps their discovery order within each rank.
TEST(ChooseCandidate, RankingIsStableOverManyCandidates) {
    RuntimeCriteria criteria;
    criteria.jvmType = JvmType::FavorServer;
    std::vector<RuntimeCandidate> candidates;
    for (int i = 0; i < 90; ++i) {
        RuntimeCandidate c;
        c.version.parse(CodePage::singleByte(), "1." + std::to_string(5 + i % 3), 0);
        c.home = std::to_string(i);
        c.hasServerVm = i % 5 == 0;
        c.preferred = i % 2 == 0;
        candidates.push_back(c);
    }
    std::vector<RuntimeCandidate> expected;
    for (bool preferred : {true, false})
        for (bool server : {true, false})
            for (int minor = 7; minor >= 5; --minor)
                for (const RuntimeCandidate& c : candidates)
                    if (c.preferred == preferred && c.hasServerVm == server && c.version.parts[1] == minor)
                        expected.push_back(c);
    const RuntimeCandidate* chosen = chooseCandidate(criteria, CodePage::singleByte(), candidates);
    ASSERT_EQ(chosen, &candidates.front());
    std::vector<std::string> got, want;
    for (const RuntimeCandidate& c : candidates) got.push_back(c.home);
    for (const RuntimeCandidate& c : expected) want.push_back(c.home);
    EXPECT_EQ(got, want);
}

TEST(SelectVmLibrary, SubPathOrderPerType) {
    struct Case {
        std::vector<const char*> kinds;
        JvmType type;
        const char* kind;  // nullptr: none acceptable
        std::vector<const char*> probed;
    } cases[] = {
        {{"client", "server"}, JvmType::Default, "client", {"client"}},
        {{"client", "server"}, JvmType::FavorServer, "server", {"server"}},
        {{"client", "server"}, JvmType::Server, "server", {"server"}},
        {{"server"}, JvmType::Default, "server", {"client", "classic", "hotspot", "server"}},
        {{"server"}, JvmType::FavorServer, "server", {"server"}},
        {{"jrockit"}, JvmType::Default, "jrockit", {"client", "classic", "hotspot", "server", "jrockit"}},
        // FavorServer asks for the server VM once only.
        {{"jrockit"}, JvmType::FavorServer, "jrockit", {"server", "client", "classic", "hotspot", "jrockit"}},
        {{"jrockit", "client"}, JvmType::Server, nullptr, {"server"}},
        {{"hotspot", "classic"}, JvmType::Default, "classic", {"client", "classic"}},
        {{"hotspot", "classic"}, JvmType::FavorServer, "classic", {"server", "client", "classic"}},
        {{}, JvmType::Default, nullptr, {"client", "classic", "hotspot", "server", "jrockit"}},
    };
    const std::string folder = "C:\\rt\\";
    auto vmPath = [&](const char* kind) { return folder + "bin\\" + kind + "\\jvm.dll"; };
    for (const Case& c : cases) {
        FakeFiles files;
        for (const char* kind : c.kinds) files.present.insert(vmPath(kind));
        VmLibrary library = selectVmLibrary(files, folder, c.type);
        std::string label = std::to_string(static_cast<int>(c.type)) + " over " + std::to_string(c.kinds.size());
        std::vector<std::string> probed;
        for (const char* kind : c.probed) probed.push_back(vmPath(kind));
        EXPECT_EQ(files.probes, probed) << label;
        if (c.kind) {
            EXPECT_EQ(library.path, vmPath(c.kind)) << label;
            EXPECT_EQ(library.server, std::string(c.kind) == "server") << label;
        } else {
            EXPECT_FALSE(library.found()) << label;
            EXPECT_FALSE(library.server) << label;
        }
    }
}

// A relative "bin" on the Path would be the working directory's: it is not
// looked at, and the trace says so.
TEST(RuntimesOnPath, RelativeBinIsNotSearchedAndTraced) {
    FakeFiles files;
    files.present = {"bin\\java.exe", "C:\\jdk\\bin\\java.exe"};
    RecordingSink sink;
    EXPECT_EQ(runtimesOnPath(CodePage::singleByte(), files, "bin;C:\\jdk\\bin;tools"),
              std::vector<std::string>{"C:\\jdk\\"});
    EXPECT_EQ(files.probes, std::vector<std::string>{"C:\\jdk\\bin\\java.exe"});
    EXPECT_EQ(sink.lines, std::vector<std::string>{"runtime: Path entry bin: not searched (relative)"});
}

}  // namespace
