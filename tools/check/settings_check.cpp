#include "tools/check/settings_check.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "base/code_page.h"
#include "base/java_version.h"
#include "runtime/vm_library.h"
#include "settings/embedded_settings.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "settings/split_string.h"
#include "splash/splash_settings.h"
#include "tools/check/ini_text.h"
#include "tools/check/module_descriptor.h"
#include "tools/common/zip_directory.h"
#include "tools/common/jar_manifest.h"
#include "vmhost/class_path.h"
#include "vmhost/environment_section.h"
#include "vmhost/vm_options.h"

namespace {

const char kJre[] = "Java Runtime Environment";

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

std::string squeezed(const std::string& name) {
    std::string out;
    for (char c : foldCase(name)) {
        if (c != ' ' && c != '_' && c != '\t') out += c;
    }
    return out;
}

std::vector<std::string> sectionNames() {
    std::vector<std::string> names(std::begin(settingSections), std::end(settingSections));
    return names;
}

std::vector<std::string> keysOf(const std::string& section) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < settingKeyCount; ++i) {
        if (section == settingKeys[i].section) keys.push_back(settingKeys[i].key);
    }
    return keys;
}

// The known section whose name `name` is, letter case ignored; empty when none.
std::string knownSection(const std::string& name) {
    for (const char* s : settingSections) {
        if (foldCase(name) == foldCase(s)) return s;
    }
    return std::string();
}

// The section of another key of that name, letter case ignored.
const SettingKey* keyInAnySection(const std::string& key) {
    for (std::size_t i = 0; i < settingKeyCount; ++i) {
        if (foldCase(key) == foldCase(settingKeys[i].key)) return &settingKeys[i];
    }
    return nullptr;
}

std::string allowedList(const SettingKey& key) {
    std::string list;
    for (const char* word : key.allowed) {
        if (word == nullptr) break;
        if (!list.empty()) list += ", ";
        list += word;
    }
    return list;
}

// The settings file layer, read by the profile functions' rules.
class IniReader : public ProfileReader {
public:
    explicit IniReader(const IniText& ini) : ini_(ini) {}
    std::string read(const std::string&, const std::string& section, const std::string& key) const override {
        const IniEntry* e = ini_.find(section, key);
        return e ? e->value : std::string();
    }

private:
    const IniText& ini_;
};

constexpr std::uint16_t kMachineX86 = 0x14C, kMachineX64 = 0x8664;

// The machine a PE file's header names; 0 when it is no PE file. Two small
// reads, whatever its size.
std::uint16_t peMachine(const AppFiles& files, const std::string& path) {
    std::string dos, nt;
    if (!files.read(path, 0, 64, dos) || dos.size() < 64 || dos.compare(0, 2, "MZ") != 0) return 0;
    auto byte = [](const std::string& b, std::size_t i) { return std::uint32_t(static_cast<unsigned char>(b[i])); };
    std::uint32_t at = byte(dos, 60) | byte(dos, 61) << 8 | byte(dos, 62) << 16 | byte(dos, 63) << 24;
    if (!files.read(path, at, 6, nt) || nt.size() < 6 || nt.compare(0, 4, std::string("PE\0\0", 4)) != 0) return 0;
    return std::uint16_t(byte(nt, 4) | byte(nt, 5) << 8);
}

const char* machineName(std::uint16_t machine) {
    return machine == kMachineX86 ? "32-bit x86" : machine == kMachineX64 ? "64-bit x64" : "no Windows PE";
}

// The probe that the VM library selection asks, over the application's
// files: for one machine, a library of another counts as absent, as it
// does for the launcher; for machine 0 any file counts.
class FilesProbe : public FileProbe {
public:
    FilesProbe(const AppFiles& files, std::uint16_t machine) : files_(files), machine_(machine) {}
    bool exists(const std::string& path) override { return files_.kind(path) != PathKind::Missing; }
    bool matchesArchitecture(const std::string& path) override {
        return machine_ == 0 || files_.kind(path) == PathKind::Unchecked || peMachine(files_, path) == machine_;
    }

private:
    const AppFiles& files_;
    std::uint16_t machine_;
};

// The launcher's folder reader for wildcards, over the application's files.
class FilesFolderReader : public FolderReader {
public:
    explicit FilesFolderReader(const AppFiles& files) : files_(files) {}
    std::vector<std::string> fileNames(const std::string& folder) const override { return files_.fileNames(folder); }

private:
    const AppFiles& files_;
};

// A file name with "%NAME%" references: the exe folder's own variable is
// the application folder; any other one is not known before the start.
bool resolveReferences(const std::string& text, std::string& out, std::string& unknown) {
    out.clear();
    std::size_t at = 0;
    for (;;) {
        std::size_t open = text.find('%', at);
        std::size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
        if (close == std::string::npos) {
            out += text.substr(at);
            return true;
        }
        std::string name = text.substr(open + 1, close - open - 1);
        out += text.substr(at, open - at);
        if (foldCase(name) == "kesto_exe_dir") {
            out += '.';
        } else {
            unknown = name;
            return false;
        }
        at = close + 1;
    }
}

// The launcher's own signature check: it decodes nothing else as a splash.
bool isPicture(const std::string& head) {
    return splashImageFormat(head.data(), head.size()) != SplashImageFormat::None;
}

bool isAllZero(const JavaVersion& v) {
    return v.parts[0] == 0 && v.parts[1] == 0 && v.parts[2] == 0 && v.parts[3] == 0;
}

class Checker {
public:
    Checker(const CheckSubject& subject, const AppFiles& files)
        : subject_(subject), files_(files), cp_(CodePage::singleByte()), reader_(ini_) {
        ini_.parse(subject.settingsText);
        if (subject.hasBlock) block_.parse(cp_, subject.blockText);
    }

    std::vector<Finding> run() {
        checkFileNames();
        if (subject_.hasBlock) checkBlockNames();
        SettingsStore store(reader_, cp_, subject_.settingsName, subject_.hasBlock ? subject_.blockText : "");
        store_ = &store;
        checkKeywords();
        checkVersions();
        checkRuntimeFolder();
        if (!modular()) {
            findManifestClass();
            checkMainClassName();
        }
        checkClassPath();
        checkMainModule();
        checkVmParameters();
        checkRestartCodes();
        checkEnvironment();
        checkSplash();
        checkOutputFiles();
        store_ = nullptr;
        return std::move(findings_);
    }

private:
    struct Where {
        std::string file;
        std::size_t line = 0;
    };

    void add(Severity severity, const Where& where, const std::string& section, const std::string& key,
             const std::string& message) {
        findings_.push_back(Finding{severity, where.file, where.line, section, key, message});
    }

    Where inFile(std::size_t line) const { return Where{subject_.settingsName, line}; }

    std::string value(const SettingKey& k) const {
        return isLayered(k.read) ? store_->lookup(k.section, k.key)
                                 : reader_.read(subject_.settingsName, k.section, k.key);
    }

    // Where the value the launcher takes was written.
    Where locate(const SettingKey& k) const {
        if (const IniEntry* e = ini_.find(k.section, k.key); e && !e->value.empty()) return inFile(e->line);
        if (isLayered(k.read)) {
            if (const IniEntry* e = ini_.find(std::string(k.section) + "+", k.key); e && !e->value.empty())
                return inFile(e->line);
            if (subject_.hasBlock) return Where{subject_.blockName, 0};
        }
        return inFile(0);
    }

    // `base` is the known section whose keys `section` holds (itself, or
    // the one a "+" section extends).
    void unknownKey(const Where& where, const std::string& section, const std::string& base, const std::string& key) {
        if (const SettingKey* other = keyInAnySection(key)) {
            add(Severity::Warning, where, section, key, std::string("read only in [") + other->section + "]");
            return;
        }
        std::string near = nearestName(key, keysOf(base));
        if (!near.empty()) {
            add(Severity::Warning, where, section, key, "did you mean " + near + "?");
            return;
        }
        for (const char* s : settingSections) {
            near = nearestName(key, keysOf(s));
            if (!near.empty()) {
                add(Severity::Warning, where, section, key, "did you mean [" + std::string(s) + "] " + near + "?");
                return;
            }
        }
        add(Severity::Warning, where, section, key, "unknown key: the launcher never reads it");
    }

    // `keys` are the section's keys: where one of them belongs tells which
    // section was meant when the name itself is no near miss.
    void unknownSection(const Where& where, const std::string& section, const std::vector<std::string>& keys) {
        std::vector<std::string> candidates = sectionNames();
        for (const char* s : settingSections) candidates.push_back(std::string(s) + "+");
        std::string near = nearestName(section, candidates);
        if (!near.empty()) {
            add(Severity::Warning, where, section, "", "unknown section; did you mean [" + near + "]?");
            return;
        }
        for (const std::string& key : keys) {
            if (const SettingKey* k = keyInAnySection(key)) {
                add(Severity::Warning, where, section, "",
                    std::string("unknown section: the launcher never reads it; ") + k->key + " belongs in [" +
                        k->section + "]");
                return;
            }
        }
        add(Severity::Warning, where, section, "", "unknown section: the launcher never reads it");
    }

    // "not found", and where else it is when only the folder this check
    // runs in has it (a packager's build folder, not the users' machines).
    std::string notFound(const std::string& path) const {
        return files_.existsOutside(path)
                   ? " not found in the application folder (it exists only outside it, from the folder this check "
                     "runs in)"
                   : " not found";
    }

    // A stream whose file's folder is missing is not redirected, and no
    // message says so.
    void checkOutputFiles() {
        for (const char* key : {kOutputFile, kErrorFile}) {
            const SettingKey& k = *findSettingKey(kApplication, key, false);
            std::string v = value(k), path, unknown;
            if (v.empty()) continue;
            if (!resolveReferences(v, path, unknown)) {
                add(Severity::Note, locate(k), k.section, k.key, "depends on %" + unknown + "%: not checked");
                continue;
            }
            std::size_t slash = path.find_last_of("\\/");
            if (slash == std::string::npos) continue;  // the folder itself
            std::string folder = path.substr(0, slash == 0 || (slash == 2 && path[1] == ':') ? slash + 1 : slash);
            const char* stream = key == kOutputFile ? "System.out" : "System.err";
            switch (files_.kind(folder)) {
                case PathKind::Missing:
                    add(Severity::Warning, locate(k), k.section, k.key,
                        inQuotes(v) + ": the folder " + inQuotes(folder) + notFound(folder) + ": " + stream +
                            " is not redirected, and nothing says so");
                    break;
                case PathKind::File:
                case PathKind::Special:
                    add(Severity::Warning, locate(k), k.section, k.key,
                        inQuotes(v) + ": " + inQuotes(folder) + " is a file, not a folder: " + stream +
                            " is not redirected");
                    break;
                default:
                    break;
            }
        }
    }

    void checkFileNames() {
        if (ini_.utf16) {
            add(Severity::Note, inFile(0), "", "", "UTF-16 text with a byte-order mark: checked as such");
        }
        for (const IniEntry& e : ini_.sections[0].entries)
            add(Severity::Warning, inFile(e.line), "", e.key, "outside any section: the launcher never reads it");

        std::map<std::string, std::size_t> firstSections;
        for (std::size_t i = 1; i < ini_.sections.size(); ++i) {
            const IniSection& s = ini_.sections[i];
            auto [first, added] = firstSections.emplace(foldCase(s.name), s.line);
            if (!added) {
                add(Severity::Warning, inFile(s.line), s.name, "",
                    "repeated (first at line " + std::to_string(first->second) + "): only the first is read");
                continue;
            }
            bool plus = !s.name.empty() && s.name.back() == '+';
            std::string base = knownSection(plus ? s.name.substr(0, s.name.size() - 1) : s.name);
            if (base.empty()) {
                std::vector<std::string> keys;
                for (const IniEntry& e : s.entries) keys.push_back(e.key);
                unknownSection(inFile(s.line), s.name, keys);
                continue;
            }
            std::map<std::string, std::size_t> firstLines;
            for (const IniEntry& e : s.entries) {
                auto [earlier, added] = firstLines.emplace(foldCase(e.key), e.line);
                if (!added) {
                    add(Severity::Warning, inFile(e.line), s.name, e.key,
                        "repeated (first at line " + std::to_string(earlier->second) +
                            "): only the first value is read");
                    continue;
                }
                const SettingKey* k = findSettingKey(base, e.key, true);
                if (k == nullptr) {
                    unknownKey(inFile(e.line), s.name, base, e.key);
                    continue;
                }
                const IniEntry* plain = plus ? ini_.find(base, e.key) : nullptr;
                if (plus && !isLayered(k->read)) {
                    add(Severity::Warning, inFile(e.line), s.name, e.key,
                        "read from [" + base + "] alone: a \"+\" section cannot extend it");
                } else if (plain && !plain->value.empty() && !e.value.empty()) {
                    add(Severity::Warning, inFile(e.line), s.name, e.key,
                        "hidden by the value in [" + base + "] at line " + std::to_string(plain->line) +
                            ": a \"+\" value extends only the embedded block's, never the same file's");
                } else if (!e.hasEquals) {
                    add(Severity::Warning, inFile(e.line), s.name, e.key, "no \"=\": read as an empty value");
                }
            }
        }
    }

    // The block is read by its own rules: names compared exactly, no "+"
    // sections, and only the keys of the layered lookup.
    void checkBlockNames() {
        const Where where{subject_.blockName, 0};
        std::set<std::string> seenSections;
        for (const EmbeddedSection& s : block_.sections) {
            if (!seenSections.insert(s.name).second) {
                add(Severity::Warning, where, s.name, "", "repeated: only the block's first is read");
                continue;
            }
            if (!isSettingSection(s.name, false)) {
                std::string known = knownSection(s.name);
                if (!known.empty()) {
                    add(Severity::Warning, where, s.name, "",
                        "the block's names are compared exactly: did you mean [" + known + "]?");
                } else if (!s.name.empty() && s.name.back() == '+' &&
                           !knownSection(s.name.substr(0, s.name.size() - 1)).empty()) {
                    add(Severity::Warning, where, s.name, "",
                        "the block has no \"+\" sections: only the settings file's extend a value");
                } else {
                    std::vector<std::string> keys;
                    for (const EmbeddedEntry& e : s.entries) keys.push_back(e.key);
                    unknownSection(where, s.name, keys);
                }
                continue;
            }
            std::set<std::string> seen;
            for (const EmbeddedEntry& e : s.entries) {
                if (!seen.insert(e.key).second) {
                    add(Severity::Warning, where, s.name, e.key, "repeated: only the block's first value is read");
                    continue;
                }
                const SettingKey* exact = findSettingKey(s.name, e.key, false);
                if (exact == nullptr) {
                    if (const SettingKey* folded = findSettingKey(s.name, e.key, true)) {
                        add(Severity::Warning, where, s.name, e.key,
                            std::string("the block's names are compared exactly: did you mean ") + folded->key + "?");
                    } else {
                        unknownKey(where, s.name, s.name, e.key);
                    }
                } else if (!isLayered(exact->read)) {
                    add(Severity::Warning, where, s.name, e.key,
                        "read from the settings file alone: the embedded block cannot supply it");
                }
            }
        }
    }

    void checkKeywords() {
        for (std::size_t i = 0; i < settingKeyCount; ++i) {
            const SettingKey& k = settingKeys[i];
            if (k.value != SettingValue::Keyword) continue;
            std::string v = value(k);
            if (v.empty() || isAllowedKeyword(k, v)) continue;
            // A "+" section's value is appended after a blank, which no keyword has.
            if (v[0] == ' ' && isAllowedKeyword(k, v.substr(1))) {
                add(Severity::Warning, locate(k), k.section, k.key,
                    "from a \"+\" section the value is " + inQuotes(v) + ", after a blank, which is no keyword: set " +
                        inQuotes(v.substr(1)) + " in [" + k.section + "] itself");
                continue;
            }
            std::string caseVariant;
            for (const char* word : k.allowed) {
                if (word != nullptr && foldCase(word) == foldCase(v)) caseVariant = word;
            }
            std::string consequence = std::string("the launcher takes the default (") + settingKeyText(k.id).whenEmpty + ")";
            if (std::string(k.key) == "JVM Source")
                consequence = "every registered runtime and development kit is passed over";
            std::string message =
                caseVariant.empty()
                    ? "unknown value " + inQuotes(v) + " (known: " + allowedList(k) + "): " + consequence
                    : inQuotes(v) + " is not " + inQuotes(caseVariant) + ": only " + inQuotes(caseVariant) +
                          ", exactly so, is taken; " + consequence;
            add(Severity::Warning, locate(k), k.section, k.key, message);
        }
    }

    void checkVersions() {
        const SettingKey* minKey = findSettingKey(kJre, "Minimum Version", false);
        const SettingKey* maxKey = findSettingKey(kJre, "Maximum Version", false);
        std::string minText = value(*minKey), maxText = value(*maxKey);
        for (const SettingKey* k : {minKey, maxKey}) {
            const std::string& text = k == minKey ? minText : maxText;
            std::string hint = foldCase(text) == "any" ? " (the keyword is \"any\", lower case)" : "";
            // The launcher refuses to start with it.
            if (!isReadableBound(cp_, text))
                add(Severity::Error, locate(*k), k->section, k->key,
                    inQuotes(text) + " is not a version" + hint + ": the launcher stops with a settings error");
        }
        JavaVersion minimum = versionBound(cp_, minText, false);
        JavaVersion maximum = versionBound(cp_, maxText, true);
        if (!isAllZero(maximum) && compare(minimum, maximum) > 0) {
            add(Severity::Error, locate(*minKey), kJre, "Minimum Version",
                minText + " is above Maximum Version " + maxText + ": no installed runtime can be chosen");
        }
        const SettingKey* preferred = findSettingKey(kJre, "Preferred versions", false);
        for (const std::string& entry : splitString(cp_, value(*preferred), ";")) {
            JavaVersion v;
            if (!v.parse(cp_, entry, 0))
                add(Severity::Warning, locate(*preferred), kJre, preferred->key,
                    "entry " + inQuotes(entry) + " is not a version: it matches no runtime");
        }
    }

    JvmType jvmType() const {
        std::string v = value(*findSettingKey(kJre, "JVM Type", false));
        return v == "server" ? JvmType::Server : v == "favor_server" ? JvmType::FavorServer : JvmType::Default;
    }

    // A value the launcher takes as written, never expanded: a reference
    // in it is part of a name that nowhere exists. True when one was found
    // and reported.
    bool takenAsWritten(const SettingKey& k, const std::string& v, Severity severity, const char* consequence) {
        std::size_t open = v.find('%'), close = open == std::string::npos ? open : v.find('%', open + 1);
        if (close == std::string::npos || close == open + 1) return false;
        std::string name = v.substr(open + 1, close - open - 1);
        std::string instead = "the full path";
        if (open == 0 && foldCase(name) == "kesto_exe_dir") {
            std::string rest = v.substr(close + 1);
            while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
            instead = rest.empty() ? "the exe's folder itself" : inQuotes(rest) + ", which is the exe folder's";
        }
        add(severity, locate(k), k.section, k.key,
            inQuotes(v) + ": %" + name + "% is not expanded here (" + k.key + " is taken as written), so " +
                consequence + "; write " + instead);
        return true;
    }

    void checkRuntimeFolder() {
        const SettingKey& k = *findSettingKey(kJre, "JRE Path", false);
        std::string v = value(k);
        if (v.empty()) return;
        if (takenAsWritten(k, v, Severity::Error, "no runtime is found there")) return;
        const std::string& path = v;
        switch (files_.kind(path)) {
            case PathKind::Unchecked:
                add(Severity::Note, locate(k), k.section, k.key, inQuotes(v) + " cannot be checked on this machine");
                return;
            case PathKind::Missing:
                add(Severity::Warning, locate(k), k.section, k.key,
                    inQuotes(v) + notFound(v) + ": the launcher passes it over");
                return;
            case PathKind::File:
            case PathKind::Special:
                add(Severity::Warning, locate(k), k.section, k.key, inQuotes(v) + " is a file, not a runtime folder");
                return;
            case PathKind::Folder:
                break;
        }
        std::string folder = path;
        if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
        JvmType type = jvmType();
        FilesProbe anyMachine(files_, 0);
        const VmLibrary any = selectVmLibrary(anyMachine, folder, type);
        if (!any.found()) {
            add(Severity::Warning, locate(k), k.section, k.key,
                inQuotes(v) +
                    (type == JvmType::Server ? " holds no bin\\server\\jvm.dll (JVM Type server)"
                                             : " holds no VM library (bin\\client, server, classic, "
                                               "hotspot or jrockit jvm.dll)") +
                    ": the launcher passes it over");
            return;
        }
        // A library of the other architecture is passed over as if absent:
        // checked for the exe's own, or for both when the exe is unknown.
        std::vector<std::uint16_t> machines;
        if (subject_.exeMachine)
            machines.push_back(subject_.exeMachine);
        else
            machines = {kMachineX86, kMachineX64};
        std::string loadable;
        for (std::uint16_t machine : machines) {
            FilesProbe probe(files_, machine);
            if (selectVmLibrary(probe, folder, type).found()) {
                loadable = machineName(machine);
            } else if (subject_.exeMachine) {
                add(Severity::Error, locate(k), k.section, k.key,
                    inQuotes(v) + ": " + any.path.substr(folder.size()) + " is " +
                        machineName(peMachine(files_, any.path)) + ", " + subject_.exeName + " is " +
                        machineName(machine) + ": the launcher cannot load it and passes the folder over");
            }
        }
        if (!subject_.exeMachine && loadable.empty()) {
            add(Severity::Error, locate(k), k.section, k.key,
                inQuotes(v) + ": " + any.path.substr(folder.size()) +
                    " is no Windows PE library: no launcher can load it");
        } else if (!subject_.exeMachine && files_.kind(any.path) != PathKind::Unchecked)
            add(Severity::Note, locate(k), k.section, k.key,
                inQuotes(v) + " holds a " + loadable + " VM library: only a " + loadable +
                    " launcher (kesto.exe is 32-bit, kesto64.exe 64-bit) can load it");
    }

    // Without "Main Class" the launcher starts the Main-Class of a manifest:
    // that of the jar the exe carries, or else of the class path's first jar.
    void findManifestClass() {
        if (!value(*findSettingKey(kJre, "Main Class", false)).empty()) return;
        if (subject_.carriesJar) {
            manifestJar_ = subject_.exeName;
            manifestClass_ = subject_.jarMainClass;
            noManifestClass_ = subject_.noJarMainClass;
            return;
        }
        std::string classPath, unknown;
        if (!resolveReferences(value(*findSettingKey("Class Path", "Class Path", false)), classPath, unknown)) {
            manifestJar_ = "the class path's first jar";
            noManifestClass_ = "the class path depends on %" + unknown + "%: not checked";
            manifestUnchecked_ = true;
            return;
        }
        FilesFolderReader folders(files_);
        manifestJar_ = firstJarEntry(cp_, expandClassPathWildcards(cp_, classPath, folders));
        if (manifestJar_.empty()) return;
        std::uint64_t size = 0;
        switch (files_.kind(manifestJar_)) {
            case PathKind::Unchecked:
                noManifestClass_ = "it cannot be checked on this machine";
                manifestUnchecked_ = true;
                return;
            case PathKind::File:
                break;
            default:
                noManifestClass_ = "it is not found";
                return;
        }
        if (!files_.size(manifestJar_, size)) {
            noManifestClass_ = "it cannot be read";
            return;
        }
        tools::jarManifestMainClass(
            size,
            [&](std::uint64_t offset, std::size_t length, std::string& out) {
                return files_.read(manifestJar_, offset, length, out);
            },
            manifestClass_, noManifestClass_);
    }

    void checkMainClassName() {
        const SettingKey& k = *findSettingKey(kJre, "Main Class", false);
        std::string v = value(k);
        if (v.empty() && !manifestJar_.empty()) {
            const std::string jar = subject_.carriesJar ? "the jar " + manifestJar_ + " carries" : inQuotes(manifestJar_);
            if (!manifestClass_.empty())
                add(Severity::Note, locate(k), k.section, k.key,
                    "not set: the launcher starts " + manifestClass_ + ", the Main-Class of the manifest of " + jar);
            else
                add(manifestUnchecked_ ? Severity::Note : Severity::Error, locate(k), k.section, k.key,
                    "not set, and the manifest of " + jar + " names none (" + noManifestClass_ +
                        "): the start ends with \"Main class was not specified in INI file.\"");
        } else if (v.empty()) {
            add(Severity::Error, locate(k), k.section, k.key,
                "not set: the start ends with \"Main class was not specified in INI file.\"");
        } else if (v.size() > 6 && v.compare(v.size() - 6, 6, ".class") == 0) {
            add(Severity::Warning, locate(k), k.section, k.key,
                inQuotes(v) + " names a file: give the class, " + inQuotes(v.substr(0, v.size() - 6)));
        } else if (v.find_first_of("\\ \t;") != std::string::npos) {
            add(Severity::Warning, locate(k), k.section, k.key, inQuotes(v) + " is not a class name");
        }
    }

    // Whether the jar at `path` holds `classFile`: 1 yes, 0 no, -1 unknown
    // (reported as a finding of the entry).
    int jarHolds(const Where& where, const std::string& entry, const std::string& classFile) {
        std::uint64_t size = 0;
        std::vector<std::string> names;
        std::string error;
        ZipResult result = ZipResult::Malformed;
        if (files_.size(entry, size)) {
            result = readZipEntryNames(
                size,
                [&](std::uint64_t offset, std::size_t length, std::string& out) {
                    return files_.read(entry, offset, length, out);
                },
                names, error);
        } else {
            error = "cannot be read";
        }
        if (result == ZipResult::Zip64) {
            add(Severity::Note, where, "Class Path", "Class Path", inQuotes(entry) + " is " + error);
            return -1;
        }
        if (result != ZipResult::Read) {
            add(Severity::Warning, where, "Class Path", "Class Path", inQuotes(entry) + ": " + error);
            return -1;
        }
        return std::find(names.begin(), names.end(), classFile) != names.end() ? 1 : 0;
    }

    void checkClassPath() {
        const SettingKey& k = *findSettingKey("Class Path", "Class Path", false);
        const std::string v = value(k);
        const Where where = locate(k);
        if (v.empty() && !subject_.carriesJar) {
            if (!modular())
                add(Severity::Error, where, k.section, k.key,
                    "not set: the start ends with \"Java Class Path was not specified in INI file.\"");
            return;
        }
        // A module start looks its class up in the module.
        std::string mainClass = modular() ? std::string() : value(*findSettingKey(kJre, "Main Class", false));
        if (mainClass.empty() && !modular()) mainClass = manifestClass_;
        std::string classFile = replaceChar(cp_, mainClass, '.', '/') + ".class";
        bool found = false;
        std::vector<std::string> unchecked;
        FilesFolderReader folders(files_);
        // The launcher puts the exe that carries the jar first.
        if (subject_.carriesJar && !mainClass.empty()) {
            int holds = jarHolds(where, subject_.exeName, classFile);
            if (holds < 0) unchecked.push_back(subject_.exeName);
            found = holds > 0;
        }

        for (const std::string& written : splitString(cp_, v, ";")) {
            if (written.empty()) continue;
            std::string entry, unknown;
            if (!resolveReferences(written, entry, unknown)) {
                add(Severity::Note, where, k.section, k.key,
                    inQuotes(written) + " depends on %" + unknown + "%: not checked");
                unchecked.push_back(written);
                continue;
            }
            std::vector<std::string> paths;
            std::string folder;
            if (isClassPathWildcard(cp_, entry, folder)) {
                PathKind kind = files_.kind(folder.empty() ? "." : folder);
                if (kind == PathKind::Unchecked) {
                    unchecked.push_back(written);
                    add(Severity::Note, where, k.section, k.key,
                        inQuotes(written) + " cannot be checked on this machine");
                    continue;
                }
                if (kind != PathKind::Folder) {
                    add(Severity::Warning, where, k.section, k.key, inQuotes(written) + ": folder not found");
                    continue;
                }
                for (const std::string& name : files_.fileNames(folder)) {
                    std::string suffix = name.size() >= 4 ? name.substr(name.size() - 4) : "";
                    if (foldCase(suffix) == ".jar" && suffix != ".jar" && suffix != ".JAR")
                        add(Severity::Warning, where, k.section, k.key,
                            inQuotes(written) + ": " + name + " is passed over (only .jar and .JAR count)");
                }
                for (const std::string& jar : splitString(cp_, expandClassPathWildcards(cp_, entry, folders), ";"))
                    paths.push_back(jar);
                if (paths.empty()) {
                    add(Severity::Warning, where, k.section, k.key,
                        inQuotes(written) + " matches no jar file: it adds nothing");
                    continue;
                }
            } else {
                paths.push_back(entry);
            }
            for (const std::string& path : paths) {
                PathKind kind = files_.kind(path);
                if (kind == PathKind::Missing) {
                    add(Severity::Warning, where, k.section, k.key, inQuotes(path) + notFound(path));
                } else if (kind == PathKind::Unchecked) {
                    add(Severity::Note, where, k.section, k.key, inQuotes(path) + " cannot be checked on this machine");
                    unchecked.push_back(path);
                } else if (!found && !mainClass.empty()) {
                    if (kind == PathKind::Folder) {
                        std::string inFolder = path;
                        if (inFolder.back() != '\\' && inFolder.back() != '/') inFolder += '\\';
                        found = files_.kind(inFolder + replaceChar(cp_, classFile, '/', '\\')) == PathKind::File;
                    } else {
                        int holds = jarHolds(where, path, classFile);
                        if (holds < 0) unchecked.push_back(path);
                        found = holds > 0;
                    }
                } else if (kind == PathKind::File) {
                    // The remaining jars are still read, so that a damaged one is reported.
                    if (jarHolds(where, path, classFile) < 0) unchecked.push_back(path);
                }
            }
        }
        if (found || mainClass.empty()) return;
        const SettingKey& m = *findSettingKey(kJre, "Main Class", false);
        if (unchecked.empty()) {
            add(Severity::Error, locate(m), m.section, m.key,
                mainClass + " (" + classFile +
                    ") is in no folder or jar of the class path: the start ends with "
                    "\"Could not find the main class\"");
        } else {
            add(Severity::Note, locate(m), m.section, m.key,
                mainClass + " is in none of the class path's entries that could be read");
        }
    }

    // A start from a main module needs neither "Main Class" nor "Class Path".
    bool modular() const { return !value(*findSettingKey(kJre, "Main Module", false)).empty(); }

    // The descriptor of the jar or module-info.class at `path`, into
    // `modules`; false when it could not be read (a jar without one is an
    // automatic module, whose name is not read here either).
    bool readModule(const Where& where, const std::string& path, bool jar, std::vector<ModuleDescriptor>& modules) {
        const char* const key = "Module Path";
        constexpr std::size_t kLimit = 1 << 20;
        std::uint64_t size = 0;
        std::string classFile, error;
        ZipResult result = ZipResult::Malformed;
        if (!files_.size(path, size)) {
            error = "cannot be read";
        } else if (!jar) {
            result = size <= kLimit && files_.read(path, 0, static_cast<std::size_t>(size), classFile)
                         ? ZipResult::Read
                         : ZipResult::Malformed;
        } else {
            result = readZipEntry(
                size,
                [&](std::uint64_t offset, std::size_t length, std::string& out) {
                    return files_.read(path, offset, length, out);
                },
                "module-info.class", kLimit, classFile, error);
        }
        if (result == ZipResult::NoEntry) {
            add(Severity::Note, where, kJre, key, inQuotes(path) + " has no module-info.class: an automatic module");
            return false;
        }
        ModuleDescriptor module;
        if (result != ZipResult::Read || !readModuleDescriptor(classFile, module)) {
            add(Severity::Warning, where, kJre, key,
                inQuotes(path) + ": " + (error.empty() ? "its module-info.class is damaged" : error));
            return false;
        }
        modules.push_back(module);
        return true;
    }

    void checkMainModule() {
        const SettingKey& k = *findSettingKey(kJre, "Main Module", false);
        const std::string v = value(k);
        if (v.empty()) return;
        const std::size_t slash = v.find('/');
        const std::string module = v.substr(0, slash);
        std::string named = slash == std::string::npos ? std::string() : v.substr(slash + 1);
        if (named.empty()) named = value(*findSettingKey(kJre, "Main Class", false));
        const SettingKey& p = *findSettingKey(kJre, "Module Path", false);
        const Where where = locate(p);
        std::vector<ModuleDescriptor> modules;
        bool unread = false;
        for (const std::string& written : splitString(cp_, value(p), ";")) {
            if (written.empty()) continue;
            std::string entry, unknown;
            if (!resolveReferences(written, entry, unknown)) {
                add(Severity::Note, where, p.section, p.key,
                    inQuotes(written) + " depends on %" + unknown + "%: not checked");
                unread = true;
                continue;
            }
            const PathKind kind = files_.kind(entry);
            if (kind == PathKind::Missing) {
                add(Severity::Warning, where, p.section, p.key, inQuotes(entry) + " not found");
            } else if (kind == PathKind::Unchecked) {
                add(Severity::Note, where, p.section, p.key, inQuotes(entry) + " cannot be checked on this machine");
                unread = true;
            } else if (kind == PathKind::File) {
                unread |= !readModule(where, entry, true, modules);
            } else {
                // A module folder itself, or a folder of modular jars and of
                // module folders (those named after their module are looked at).
                const std::string folder = entry.back() == '\\' || entry.back() == '/' ? entry : entry + "\\";
                if (files_.kind(folder + "module-info.class") == PathKind::File) {
                    unread |= !readModule(where, folder + "module-info.class", false, modules);
                    continue;
                }
                for (const std::string& name : files_.fileNames(entry)) {
                    if (name.size() > 4 && foldCase(name.substr(name.size() - 4)) == ".jar")
                        unread |= !readModule(where, folder + name, true, modules);
                }
                const std::string exploded = folder + module + "\\module-info.class";
                if (files_.kind(exploded) == PathKind::File) unread |= !readModule(where, exploded, false, modules);
            }
        }
        const auto found = std::find_if(modules.begin(), modules.end(),
                                        [&](const ModuleDescriptor& m) { return m.name == module; });
        if (found == modules.end()) {
            if (unread)
                add(Severity::Note, locate(k), k.section, k.key,
                    module + " is in none of the module path's modules that could be read");
            else
                add(Severity::Error, locate(k), k.section, k.key,
                    module + " is no module of the module path: the start ends with \"The main module " + module +
                        " was not found on the module path\"");
        } else if (named.empty() && found->mainClass.empty()) {
            add(Severity::Error, locate(k), k.section, k.key,
                "the module " + module + " names no main class, and none is set: give it after a \"/\"");
        }
    }

    void checkRestartCodes() {
        const SettingKey& k = settingKey(SettingId::RestartOnExitCode);
        const std::string v = value(k);
        if (!listsExitCode(v, kEveryExitCode)) {
            add(Severity::Warning, locate(k), k.section, k.key,
                inQuotes(v) +
                    " holds a piece that is no exit code (decimal, up to 32 bits, separated by \";\"): "
                    "that piece never restarts the application");
        }
    }

    // As the launcher takes the section's lines, "NAME=value" in the file's order.
    void checkEnvironment() {
        for (std::size_t i = 1; i < ini_.sections.size(); ++i) {
            const IniSection& s = ini_.sections[i];
            if (foldCase(s.name) != foldCase(kEnvironment)) continue;
            for (const IniEntry& e : s.entries) {
                if (!e.hasEquals || settableNameLength(e.key + "=" + e.value) != 0) continue;
                add(Severity::Warning, inFile(e.line), s.name, e.key,
                    "refused: the launcher sets no variable that is its own (KESTO_...), is empty or holds a \"%\"");
            }
            break;  // only the first section of the name is read
        }
    }

    void checkVmParameters() {
        const SettingKey& k = *findSettingKey(kJre, "Virtual Machine Parameters", false);
        for (const std::string& piece : splitVmParameters(cp_, value(k))) {
            std::string option = removeQuotes(cp_, piece);
            std::string name = option.substr(0, 4);
            if ((name != "-Xms" && name != "-Xmx" && name != "-Xss") || option.size() < 5) continue;
            char unit = option.back();
            if (unit != 'P' && unit != 'p' && unit != 'T' && unit != 't') continue;
            // The launcher's reading: up to three numbers separated by ":".
            std::uint64_t numbers[3] = {0, 0, 0};
            std::size_t group = 0;
            for (std::size_t i = 4; i + 1 < option.size(); ++i) {
                char c = option[i];
                if (c == ':')
                    ++group;
                else if (c >= '0' && c <= '9' && group < 3 && numbers[group] < 1000000000)
                    numbers[group] = numbers[group] * 10 + static_cast<unsigned>(c - '0');
            }
            const char* of = unit == 'P' || unit == 'p' ? "physical memory" : "the available address space";
            if (numbers[0] > 100) {
                add(Severity::Warning, locate(k), k.section, k.key,
                    inQuotes(option) + ": " + std::to_string(numbers[0]) + " percent of " + of +
                        " is more than there is");
            } else if (numbers[0] == 0 && numbers[1] == 0) {
                add(Severity::Warning, locate(k), k.section, k.key, inQuotes(option) + ": 0 percent gives a size of 0");
            }
            if (numbers[2] != 0 && numbers[1] > numbers[2]) {
                add(Severity::Warning, locate(k), k.section, k.key,
                    inQuotes(option) + ": the lower bound " + std::to_string(numbers[1]) +
                        " MB is above the upper bound " + std::to_string(numbers[2]) + " MB, and wins");
            }
        }
    }

    void checkSplash() {
        const SettingKey& k = *findSettingKey("Display", "Splash Screen", false);
        const std::string v = value(k);
        if (v.empty() || takenAsWritten(k, v, Severity::Warning, "no splash screen is shown")) return;
        const std::string& path = v;
        PathKind kind = files_.kind(path);
        std::string head;
        if (kind == PathKind::Unchecked) {
            add(Severity::Note, locate(k), k.section, k.key, inQuotes(v) + " cannot be checked on this machine");
        } else if (kind == PathKind::Special || kind == PathKind::Folder) {
            add(Severity::Warning, locate(k), k.section, k.key,
                inQuotes(v) + " is no regular file: no splash screen is shown");
        } else if (kind != PathKind::File) {
            add(Severity::Warning, locate(k), k.section, k.key,
                inQuotes(v) + notFound(path) + ": no splash screen is shown");
        } else if (!files_.read(path, 0, std::size_t(1) << 24, head) || !isPicture(head)) {
            // The whole file: an icon's directory names where its images lie.
            add(Severity::Warning, locate(k), k.section, k.key,
                inQuotes(v) + " is not a picture (BMP, PNG, JPEG, GIF, icon, metafile): no splash screen is shown");
        }
    }

    const CheckSubject& subject_;
    const AppFiles& files_;
    CodePage cp_;
    IniText ini_;
    IniReader reader_;
    EmbeddedSettings block_;
    const SettingsStore* store_ = nullptr;
    std::vector<Finding> findings_;
    std::string manifestJar_;    // the jar whose manifest names the main class; empty when none is read
    std::string manifestClass_;  // the Main-Class it names
    std::string noManifestClass_;
    bool manifestUnchecked_ = false;
};

}  // namespace

std::vector<Finding> checkSettings(const CheckSubject& subject, const AppFiles& files) {
    return Checker(subject, files).run();
}

int exitCodeFor(const std::vector<Finding>& findings) {
    int code = 0;
    for (const Finding& f : findings) {
        if (f.severity == Severity::Error) return 2;
        if (f.severity == Severity::Warning) code = 1;
    }
    return code;
}

std::size_t nameDistance(const std::string& a, const std::string& b) {
    const std::string x = squeezed(a), y = squeezed(b);
    std::vector<std::size_t> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

std::string nearestName(const std::string& name, const std::vector<std::string>& candidates) {
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        std::size_t d = nameDistance(name, candidate);
        // A name cut short ("Java Runtime") is as likely a slip as a misspelt one.
        const std::string a = squeezed(name), b = squeezed(candidate);
        const std::string& shorter = a.size() < b.size() ? a : b;
        const std::string& longer = a.size() < b.size() ? b : a;
        if (shorter.size() >= 4 && longer.compare(0, shorter.size(), shorter) == 0) d = std::min<std::size_t>(d, 1);
        std::size_t limit = std::max<std::size_t>(2, squeezed(candidate).size() / 3);
        if (d <= limit && (best.empty() || d < bestDistance)) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}
