#include "support/registered_runtimes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char kLockName[] = "kesto-tests-registered-runtimes";
const char kMarkerStart[] = " kesto-test-";

// The process id spelt in letters: digits in the name would be read as
// further version groups.
std::string marker() {
    std::string text = kMarkerStart;
    for (char digit : std::to_string(GetCurrentProcessId())) text += static_cast<char>('a' + (digit - '0'));
    return text;
}

void removeLeftovers(const char* keyPath) {
    HKEY raw = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &raw) != ERROR_SUCCESS) return;
    UniqueRegistryKey key(raw);
    std::vector<std::string> stale;
    char name[260];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (std::string(name, length).find(kMarkerStart) != std::string::npos) stale.emplace_back(name, length);
    }
    for (const std::string& n : stale) RegDeleteKeyA(key.get(), n.c_str());
}

}  // namespace

RuntimeRegistryLock::RuntimeRegistryLock() : mutex_(CreateMutexA(nullptr, FALSE, kLockName)) {
    if (!mutex_) {
        ADD_FAILURE() << "cannot create the registry lock (error " << GetLastError() << ")";
        return;
    }
    DWORD wait = WaitForSingleObject(mutex_.get(), 60000);
    // An abandoned lock belonged to a test that died; its leftovers are
    // removed by the next RegisteredRuntimes.
    held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    if (!held_) ADD_FAILURE() << "the registry lock was not free within 60 s";
}

RuntimeRegistryLock::~RuntimeRegistryLock() {
    if (held_) ReleaseMutex(mutex_.get());
}

RegisteredRuntimes::RegisteredRuntimes() {
    for (const char* keyPath : {javaSoftJdk, javaSoftJre, jrockitJre, jrockitJdk}) removeLeftovers(keyPath);
}

RegisteredRuntimes::~RegisteredRuntimes() {
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) RegDeleteKeyA(HKEY_LOCAL_MACHINE, it->c_str());
}

UniqueRegistryKey RegisteredRuntimes::create(const std::string& path) {
    HKEY raw = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, &disposition) !=
        ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot create HKLM\\" << path;
        return UniqueRegistryKey();
    }
    if (disposition == REG_CREATED_NEW_KEY) created_.push_back(path);
    return UniqueRegistryKey(raw);
}

std::string RegisteredRuntimes::add(const char* keyPath, const std::string& version, const char* javaHome) {
    std::string name = version + marker();
    std::string path = std::string(keyPath) + "\\" + name;
    // Each level on its own, so that parents made here are removed again.
    for (std::size_t slash = path.find('\\'); slash != std::string::npos; slash = path.find('\\', slash + 1))
        create(path.substr(0, slash));
    UniqueRegistryKey key = create(path);
    if (key && javaHome) {
        EXPECT_EQ(RegSetValueExA(key.get(), "JavaHome", 0, REG_SZ, reinterpret_cast<const BYTE*>(javaHome),
                                 static_cast<DWORD>(strlen(javaHome) + 1)),
                  ERROR_SUCCESS);
    }
    return name;
}
