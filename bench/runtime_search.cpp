// Times the runtime search over the real registry and file system with 1,
// 10, 100 and 1,000 registered runtimes, and counts what it asks the system
// for, so that the cost per registered runtime can be seen to stay flat.
// Three times: with the runtimes under HKLM\Software\JavaSoft\Java Runtime
// Environment; with none there but the runtimes in the fallback keys (half
// under Software\JavaSoft\JDK, half under Software\Eclipse Adoptium\JDK in
// the MSI installers' layout, and JAVA_HOME set); and with the runtimes only
// in the folders that the fallback lists (half in USERPROFILE's ".jdks",
// half in LOCALAPPDATA's "Programs\Eclipse Adoptium", both pointed at the
// bench's folder; the Path is the process's own). Every runtime has a
// "release" file. Names are marked " kesto-bench"; everything is removed
// again.
//
// Nearly all of a search is requests to the wineserver. One costs about
// 10 us when the program and the wineserver share a CPU and about 150 us
// when they wake each other on different ones, so for steady figures pin
// both to one CPU: taskset -p -c N <wineserver pid>; taskset -c N run-in-wine ...
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/timing.h"
#include "base/environment_variable.h"
#include "settings/start_settings.h"
#include "base/system_code_page.h"
#include "base/win32/glue_handles.h"
#include "runtime/system_runtime_search.h"

namespace {

const char kJreKey[] = "Software\\JavaSoft\\Java Runtime Environment";
const char kJdk9Key[] = "Software\\JavaSoft\\JDK";
const char kAdoptiumKey[] = "Software\\Eclipse Adoptium\\JDK";
const char kMarker[] = " kesto-bench";
const int kMaxRuntimes = 1000;

std::string ownModulePath() {
    char buffer[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(buffer, length);
}

// Counts the questions and passes them on to the real system.
class CountingSearch : public RuntimeSearchSystem, FileProbe, RegistryReader {
public:
    long probes = 0;
    long registryReads = 0;
    long folderListings = 0;
    long fileReads = 0;

    const CodePage& codePage() override { return systemCodePage(); }
    FileProbe& files() override { return *this; }
    RegistryReader& registry() override { return *this; }
    bool modulePath(std::string& path) override {
        path = ownModulePath();
        return !path.empty();
    }
    std::string environmentValue(const char* name) override { return environmentVariable(name); }
    bool readFileStart(const std::string& path, std::size_t limit, std::string& text) override {
        ++fileReads;
        return readSystemFileStart(path, limit, text);
    }
    bool subfolderNames(const std::string& folder, std::vector<std::string>& names) override {
        ++folderListings;
        return listSystemSubfolders(folder, names);
    }
    bool askUser(const std::string&, std::string&) override { return false; }

    bool exists(const std::string& path) override {
        ++probes;
        return systemFileProbe().exists(path);
    }
    bool subkeyNames(const std::string& keyPath, std::vector<std::string>& names) override {
        ++registryReads;
        return systemRegistry().subkeyNames(keyPath, names);
    }
    bool readString(const std::string& keyPath, const std::string& valueName, std::string& value) override {
        ++registryReads;
        return systemRegistry().readString(keyPath, valueName, value);
    }
};

bool makeRuntimeFolder(const std::string& home) {
    CreateDirectoryA(home.c_str(), nullptr);
    CreateDirectoryA((home + "\\bin").c_str(), nullptr);
    CreateDirectoryA((home + "\\bin\\client").c_str(), nullptr);
    UniqueFileHandle file(
        CreateFileA((home + "\\bin\\client\\jvm.dll").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    UniqueFileHandle release(
        CreateFileA((home + "\\release").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    static const char kRelease[] = "IMPLEMENTOR=\"bench\"\r\nJAVA_VERSION=\"17.0.9\"\r\n";
    DWORD written = 0;
    return file.valid() && release.valid() &&
           WriteFile(release.get(), kRelease, sizeof kRelease - 1, &written, nullptr);
}

void removeRuntimeFolder(const std::string& home) {
    DeleteFileA((home + "\\bin\\client\\jvm.dll").c_str());
    DeleteFileA((home + "\\release").c_str());
    RemoveDirectoryA((home + "\\bin\\client").c_str());
    RemoveDirectoryA((home + "\\bin").c_str());
    RemoveDirectoryA(home.c_str());
}

// Versions in an order unlike the registry's alphabetical one, so that the
// ranking has work to do.
std::string versionName(int i) {
    int scrambled = (i * 7919) % kMaxRuntimes;
    return "1." + std::to_string(5 + scrambled % 4) + ".0_" + std::to_string(scrambled) + kMarker;
}

bool setString(HKEY key, const char* name, const std::string& value) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

// `subPath` empty: "JavaHome" of the version subkey; else "Path" of the
// version subkey's `subPath` (the MSI installers' layout).
bool registerRuntime(HKEY parent, const std::string& name, const char* subPath, const std::string& home) {
    std::string path = *subPath ? name + "\\" + subPath : name;
    UniqueRegistryKey key;
    if (RegCreateKeyExA(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    return setString(key.get(), *subPath ? "Path" : "JavaHome", *subPath ? home + "\\" : home);
}

void unregisterRuntime(HKEY parent, const std::string& name, const char* subPath) {
    // Deepest first: RegDeleteKeyA removes only keys without subkeys.
    for (std::string path = *subPath ? name + "\\" + subPath : name;; path.resize(path.rfind('\\'))) {
        RegDeleteKeyA(parent, path.c_str());
        if (path.size() == name.size()) break;
    }
}

// A key made for the bench, with the parents it had to make, removed again
// in reverse order.
class BenchKey {
public:
    explicit BenchKey(const char* path) {
        std::string full = path;
        for (std::size_t slash = full.find('\\');; slash = full.find('\\', slash + 1)) {
            std::string level = slash == std::string::npos ? full : full.substr(0, slash);
            UniqueRegistryKey opened;
            DWORD disposition = 0;
            if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, level.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, opened.put(),
                                &disposition) != ERROR_SUCCESS)
                return;
            if (disposition == REG_CREATED_NEW_KEY) made_.push_back(level);
            if (slash == std::string::npos) {
                key_ = std::move(opened);
                return;
            }
        }
    }
    ~BenchKey() {
        key_.reset();
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) RegDeleteKeyA(HKEY_LOCAL_MACHINE, it->c_str());
    }
    HKEY get() const { return key_.get(); }

private:
    UniqueRegistryKey key_;
    std::vector<std::string> made_;
};

// Where the runtimes of one table are registered: runtime i under
// places[i % count], a key or, when `folder` is set, that folder, into which
// the runtime is moved.
struct Place {
    HKEY key;
    const char* subPath;
    std::string folder;
};

std::string baseName(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

bool place(const Place& where, int i, const std::string& home) {
    if (where.folder.empty()) return registerRuntime(where.key, versionName(i), where.subPath, home);
    return MoveFileA(home.c_str(), (where.folder + baseName(home)).c_str()) != 0;
}

void unplace(const Place& where, int i, const std::string& home) {
    if (where.folder.empty())
        unregisterRuntime(where.key, versionName(i), where.subPath);
    else
        MoveFileA((where.folder + baseName(home)).c_str(), home.c_str());
}

bool measure(const char* title, const std::vector<Place>& places, const std::vector<std::string>& homes,
             const char* javaHome) {
    SetEnvironmentVariableA("JAVA_HOME", javaHome);
    bool ok = true;
    // The cost of one request to the system drifts by a factor of ten over
    // seconds under Wine, so the counts are measured in interleaved rounds
    // (ascending, then descending) and the medians compared, with the cost
    // of one file probe measured alongside as the yardstick.
    const int counts[] = {1, 10, 100, 1000};
    const int kinds = 4;
    std::vector<double> searchTimes[kinds], probeTimes[kinds];
    long probes[kinds] = {}, registryReads[kinds] = {}, fileReads[kinds] = {}, listings[kinds] = {};
    int registered = 0;
    auto at = [&](int i) -> const Place& { return places[static_cast<std::size_t>(i) % places.size()]; };
    auto setRegistered = [&](int count) {
        for (; registered < count && ok; ++registered) ok = place(at(registered), registered, homes[registered]);
        for (; registered > count; --registered) unplace(at(registered - 1), registered - 1, homes[registered - 1]);
    };
    const std::string yardstick = homes[0] + "\\bin\\client\\jvm.dll";
    for (int round = 0; round < 8 && ok; ++round) {
        for (int step = 0; step < kinds && ok; ++step) {
            int kind = round % 2 == 0 ? step : kinds - 1 - step;
            int count = counts[kind];
            setRegistered(count);
            if (!ok) break;
            if (round == 0) {
                CountingSearch counting;
                StartSettings counted;
                std::string found;
                ok = locateVmLibrary(counted.runtime, counting, found);
                probes[kind] = counting.probes;
                registryReads[kind] = counting.registryReads;
                fileReads[kind] = counting.fileReads;
                listings[kind] = counting.folderListings;
            }
            for (int i = 0, searches = std::max(3, 300 / count); i < searches; ++i) {
                StartSettings settings;
                settings.modulePath = ownModulePath();
                std::string found;
                double begin = now();
                ok = locateVmLibrary(settings, found) && ok;
                searchTimes[kind].push_back(now() - begin);
                begin = now();
                systemFileProbe().exists(yardstick);
                probeTimes[kind].push_back(now() - begin);
            }
        }
    }
    setRegistered(0);
    SetEnvironmentVariableA("JAVA_HOME", nullptr);

    std::printf("%s\n", title);
    std::printf(
        "runtimes  searches  search (ms)  per runtime (us)  one probe (us)  probes/runtime  "
        "registry reads/runtime  file reads/runtime  folder listings\n");
    for (int kind = 0; kind < kinds && ok; ++kind) {
        double search = median(searchTimes[kind]);
        std::printf("%8d  %8zu  %11.3f  %16.1f  %14.1f  %14.2f  %22.2f  %18.2f  %15ld\n", counts[kind],
                    searchTimes[kind].size(), search * 1e3, search * 1e6 / counts[kind], median(probeTimes[kind]) * 1e6,
                    static_cast<double>(probes[kind]) / counts[kind],
                    static_cast<double>(registryReads[kind]) / counts[kind],
                    static_cast<double>(fileReads[kind]) / counts[kind], listings[kind]);
    }
    std::printf("\n");
    return ok;
}

int runBench() {
    char temp[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) return 1;
    std::string root = std::string(temp) + "kesto-bench-" + std::to_string(GetCurrentProcessId());
    if (!CreateDirectoryA(root.c_str(), nullptr)) return 1;
    std::vector<std::string> homes;
    bool ok = true;
    for (int i = 0; i < kMaxRuntimes && ok; ++i) {
        homes.push_back(root + "\\rt" + std::to_string(i));
        ok = makeRuntimeFolder(homes.back());
    }
    if (ok) {
        BenchKey jre(kJreKey);
        ok = jre.get() && measure("JavaSoft JRE key", {{jre.get(), ""}}, homes, nullptr);
    }
    if (ok) {
        BenchKey jdk9(kJdk9Key), adoptium(kAdoptiumKey);
        ok = jdk9.get() && adoptium.get() &&
             measure("fallback: JavaSoft\\JDK and Eclipse Adoptium\\JDK, JAVA_HOME set",
                     {{jdk9.get(), ""}, {adoptium.get(), "hotspot\\MSI"}}, homes, homes[0].c_str());
    }
    if (ok) {
        const std::string profile = root + "\\profile", local = root + "\\local";
        const std::string jdks = profile + "\\.jdks\\", adoptium = local + "\\Programs\\Eclipse Adoptium\\";
        for (const std::string& folder : {profile, jdks, local, local + "\\Programs", adoptium})
            CreateDirectoryA(folder.c_str(), nullptr);
        const std::string savedProfile = environmentVariable("USERPROFILE"),
                          savedLocal = environmentVariable("LOCALAPPDATA");
        SetEnvironmentVariableA("USERPROFILE", profile.c_str());
        SetEnvironmentVariableA("LOCALAPPDATA", local.c_str());
        ok = measure("fallback: folders USERPROFILE\\.jdks and LOCALAPPDATA\\Programs\\Eclipse Adoptium",
                     {{nullptr, "", jdks}, {nullptr, "", adoptium}}, homes, nullptr);
        SetEnvironmentVariableA("USERPROFILE", savedProfile.c_str());
        SetEnvironmentVariableA("LOCALAPPDATA", savedLocal.c_str());
        for (const std::string& folder : {adoptium, local + "\\Programs", local, jdks, profile})
            RemoveDirectoryA(folder.c_str());
    }
    for (const std::string& home : homes) removeRuntimeFolder(home);
    RemoveDirectoryA(root.c_str());
    return ok ? 0 : 1;
}

}  // namespace

int main() {
    SetThreadLocale(GetSystemDefaultLCID());
    // The tests that register runtimes hold this lock; so does the bench.
    UniqueKernelHandle lock(CreateMutexA(nullptr, FALSE, "kesto-tests-registered-runtimes"));
    if (!lock || WaitForSingleObject(lock.get(), 60000) == WAIT_TIMEOUT) return 1;
    int result = runBench();
    ReleaseMutex(lock.get());
    return result;
}
