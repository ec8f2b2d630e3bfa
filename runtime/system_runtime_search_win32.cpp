#include "runtime/system_runtime_search.h"

#include <windows.h>

#include "base/environment_variable.h"
#include "base/file_search.h"
#include "base/system_code_page.h"
#include "base/win32/glue_handles.h"
#include "runtime/jre_not_found.h"

namespace {

// The machine type in a PE file's headers; 0 when it cannot be read.
WORD peMachine(const std::string& path) {
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    if (!file) return 0;
    IMAGE_DOS_HEADER dos{};
    DWORD got = 0;
    if (!ReadFile(file.get(), &dos, sizeof dos, &got, nullptr) || got != sizeof dos ||
        dos.e_magic != IMAGE_DOS_SIGNATURE)
        return 0;
    if (SetFilePointer(file.get(), dos.e_lfanew, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
    struct {
        DWORD signature;
        WORD machine;
    } __attribute__((packed)) nt{};
    if (!ReadFile(file.get(), &nt, sizeof nt, &got, nullptr) || got != sizeof nt || nt.signature != IMAGE_NT_SIGNATURE)
        return 0;
    return nt.machine;
}

class SystemFileProbe : public FileProbe {
public:
    bool exists(const std::string& path) override { return fileSearchFinds(path); }
    // Only a readable PE image of another machine is turned down: anything
    // else is left to the loader, which reports what is wrong with it.
    bool matchesArchitecture(const std::string& path) override {
#ifdef _WIN64
        const WORD own = IMAGE_FILE_MACHINE_AMD64;
#else
        const WORD own = IMAGE_FILE_MACHINE_I386;
#endif
        WORD machine = peMachine(path);
        return machine == 0 || machine == own;
    }
};

// RegOpenKeyExA is not asked to cope with a trailing "\".
std::string withoutTrailingBackslash(const std::string& keyPath) {
    if (endsWithBackslash(systemCodePage(), keyPath)) return keyPath.substr(0, keyPath.size() - 1);
    return keyPath;
}

// Empty when the key cannot be opened: a failed open leaves no handle.
UniqueRegistryKey openForReading(const std::string& keyPath) {
    UniqueRegistryKey key;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, withoutTrailingBackslash(keyPath).c_str(), 0, KEY_READ, key.put());
    return key;
}

// Size first, then the data; a value that grew between the two calls is
// asked for again. The data need not end in a NUL: the text ends at the
// first NUL or at the end of the data.
bool queryStringValue(HKEY key, const char* name, std::string& value) {
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string data(size, '\0');
        DWORD got = size;
        LONG status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data[0]), &got);
        if (status == ERROR_SUCCESS) {
            data.resize(got < size ? got : size);
            std::size_t nul = data.find('\0');
            if (nul != std::string::npos) data.resize(nul);
            value = std::move(data);
            return true;
        }
        if (status != ERROR_MORE_DATA || got <= size) return false;
        size = got;
    }
    return false;
}

class SystemRegistry : public RegistryReader {
public:
    bool subkeyNames(const std::string& keyPath, std::vector<std::string>& names) override {
        names.clear();
        UniqueRegistryKey key = openForReading(keyPath);
        if (!key) return false;
        // Subkey names are at most 255 characters; a longer answer ends the
        // enumeration like any other failure.
        char name[260];
        for (DWORD index = 0;; ++index) {
            DWORD length = sizeof name;
            if (RegEnumKeyExA(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.emplace_back(name, length);
        }
        return true;
    }

    bool readString(const std::string& keyPath, const std::string& valueName, std::string& value) override {
        UniqueRegistryKey key = openForReading(keyPath);
        return key && queryStringValue(key.get(), valueName.c_str(), value);
    }
};

class SystemRuntimeSearch : public RuntimeSearchSystem {
public:
    explicit SystemRuntimeSearch(const StartSettings& settings) : settings_(settings) {}
    const CodePage& codePage() override { return systemCodePage(); }
    FileProbe& files() override { return systemFileProbe(); }
    RegistryReader& registry() override { return systemRegistry(); }
    bool modulePath(std::string& path) override {
        path = settings_.modulePath;
        return !path.empty();
    }
    std::string environmentValue(const char* name) override { return environmentVariable(name); }
    bool readFileStart(const std::string& path, std::size_t limit, std::string& text) override {
        return readSystemFileStart(path, limit, text);
    }
    bool subfolderNames(const std::string& folder, std::vector<std::string>& names) override {
        return listSystemSubfolders(folder, names);
    }
    bool askUser(const std::string& message, std::string& vmLibraryPath) override {
        return askUserForRuntime(settings_, message, vmLibraryPath);
    }

private:
    const StartSettings& settings_;
};

}  // namespace

bool readSystemFileStart(const std::string& path, std::size_t limit, std::string& text) {
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    std::string data(limit, '\0');
    DWORD got = 0;
    if (!ReadFile(file.get(), &data[0], static_cast<DWORD>(limit), &got, nullptr)) return false;
    data.resize(got);
    text = std::move(data);
    return true;
}

bool listSystemSubfolders(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    WIN32_FIND_DATAA data;
    UniqueFindHandle find(FindFirstFileA((folder + "*").c_str(), &data));
    if (!find) return false;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        std::string name = data.cFileName;
        if (name != "." && name != "..") names.push_back(std::move(name));
    } while (FindNextFileA(find.get(), &data));
    return true;
}

FileProbe& systemFileProbe() {
    static SystemFileProbe probe;
    return probe;
}

RegistryReader& systemRegistry() {
    static SystemRegistry registry;
    return registry;
}

bool locateVmLibrary(const StartSettings& settings, std::string& vmLibraryPath) {
    SystemRuntimeSearch system(settings);
    return locateVmLibrary(settings.runtime, system, vmLibraryPath);
}
