#pragma once
// Java runtimes registered under HKEY_LOCAL_MACHINE for the length of one
// test. CTest runs every test as a process of its own, in parallel, so a
// test that registers runtimes, or needs there to be none of its own kind,
// holds a RegisteredRuntimes (and with it the registry lock) while it runs.
#include <windows.h>

#include <string>
#include <vector>

#include "base/win32/glue_handles.h"

// Held from construction to destruction; one holder at a time across all
// processes of the Wine prefix.
class RuntimeRegistryLock {
public:
    RuntimeRegistryLock();
    ~RuntimeRegistryLock();
    RuntimeRegistryLock(const RuntimeRegistryLock&) = delete;
    RuntimeRegistryLock& operator=(const RuntimeRegistryLock&) = delete;

private:
    UniqueKernelHandle mutex_;
    bool held_ = false;
};

class RegisteredRuntimes {
public:
    static constexpr const char* javaSoftJdk = "Software\\JavaSoft\\Java Development Kit";
    static constexpr const char* javaSoftJre = "Software\\JavaSoft\\Java Runtime Environment";
    static constexpr const char* jrockitJre = "Software\\JRockit\\Java Runtime Environment";
    static constexpr const char* jrockitJdk = "Software\\JRockit\\Java Development Kit";
    // Keys of the fallback search.
    static constexpr const char* javaSoftJdk9 = "Software\\JavaSoft\\JDK";
    static constexpr const char* adoptiumJdk = "Software\\Eclipse Adoptium\\JDK";
    static constexpr const char* semeruJdk = "Software\\Semeru\\JDK";
    static constexpr const char* eclipseFoundationJdk = "Software\\Eclipse Foundation\\JDK";
    static constexpr const char* zulu = "Software\\Azul Systems\\Zulu";
    static constexpr const char* liberica = "Software\\BellSoft\\Liberica";
    static constexpr const char* libericaJdk = "Software\\BellSoft\\LibericaJDK";
    static constexpr const char* correttoKey = "Software\\Amazon Corretto";
    static constexpr const char* amazonCorretto = "Software\\Amazon\\Corretto";

    // Takes the lock, then removes what earlier runs may have left under the
    // four keys and the fallback keys.
    RegisteredRuntimes();
    // Removes every key it created, deepest first.
    ~RegisteredRuntimes();
    RegisteredRuntimes(const RegisteredRuntimes&) = delete;
    RegisteredRuntimes& operator=(const RegisteredRuntimes&) = delete;

    // Registers `version` under `keyPath` as a subkey named `version`
    // followed by a marker without digits, unique to this process, so the
    // name parses as `version`. "JavaHome" is set unless `javaHome` is null.
    // Answers the subkey name.
    std::string add(const char* keyPath, const std::string& version, const char* javaHome);
    // Registers `version` in the layout of the OpenJDK MSI installers: the
    // value "Path" of `keyPath`\<name>\`vm`\MSI, the name made as for add.
    std::string addMsi(const char* keyPath, const std::string& version, const char* vm, const std::string& path);
    // Sets the string value `valueName` of `keyPath`\<name>\`below` (`below`
    // empty: of the subkey itself), the name made from `first` as for add.
    std::string addValue(const char* keyPath, const std::string& first, const std::string& below, const char* valueName,
                         const std::string& value);

private:
    UniqueRegistryKey create(const std::string& path);
    UniqueRegistryKey createPath(const std::string& path);

    RuntimeRegistryLock lock_;
    std::vector<std::string> created_;
};
