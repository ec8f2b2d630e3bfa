#include "settings/embedded_settings_block.h"

#include <windows.h>
#include <wincrypt.h>

#include "base/trace.h"
#include "base/unique_handle.h"
#include "base/win32/system_library.h"
#include "resources/resource_ids.h"

namespace {

struct CryptContextTraits {
    using Value = HCRYPTPROV;
    static Value invalid() noexcept { return 0; }
    static void close(Value value) noexcept { CryptReleaseContext(value, 0); }
};
struct CryptHashTraits {
    using Value = HCRYPTHASH;
    static Value invalid() noexcept { return 0; }
    static void close(Value value) noexcept { CryptDestroyHash(value); }
};
struct CryptKeyTraits {
    using Value = HCRYPTKEY;
    static Value invalid() noexcept { return 0; }
    static void close(Value value) noexcept { CryptDestroyKey(value); }
};

// Win32s and the first Windows 95 may not know contexts without a key
// container; there a container of our own is opened, or made.
const char kKeyContainer[] = "Kesto";

UniqueHandle<CryptContextTraits> acquireContext() {
    // The provider comes from the system folder, and with it the DLLs it
    // imports: loaded by advapi32 itself, they would be searched for in the
    // exe's folder first. It imports user32, which loads more by name.
    preloadSearchedSystemLibraries(SearchedLibraries::User32);
    loadSystemLibrary("rsaenh.dll");
    HCRYPTPROV context = 0;
    if (isLegacyWindows() &&
        (CryptAcquireContextA(&context, kKeyContainer, MS_DEF_PROV_A, PROV_RSA_FULL, 0) ||
         CryptAcquireContextA(&context, kKeyContainer, MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_NEWKEYSET)))
        return UniqueHandle<CryptContextTraits>(context);
    if (!CryptAcquireContextA(&context, nullptr, MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) context = 0;
    return UniqueHandle<CryptContextTraits>(context);
}

}  // namespace

bool isLegacyWindows() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(&info)) return false;
    return info.dwPlatformId == VER_PLATFORM_WIN32s ||
           (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info.dwMajorVersion == 4 && info.dwMinorVersion == 0);
}

bool decipherBlock(std::string& buffer, const std::string& keyMaterial) {
    UniqueHandle<CryptContextTraits> context = acquireContext();
    if (!context) return false;
    UniqueHandle<CryptKeyTraits> key;
    {
        HCRYPTHASH hashHandle = 0;
        if (!CryptCreateHash(context.get(), CALG_MD5, 0, 0, &hashHandle)) return false;
        UniqueHandle<CryptHashTraits> hash(hashHandle);
        if (!CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(keyMaterial.data()),
                           static_cast<DWORD>(keyMaterial.size()), 0))
            return false;
        HCRYPTKEY keyHandle = 0;
        if (!CryptDeriveKey(context.get(), CALG_RC4, hash.get(), 0, &keyHandle)) return false;
        key.reset(keyHandle);
    }
    if (!buffer.empty()) {
        DWORD length = static_cast<DWORD>(buffer.size());
        // A failed call leaves enciphered bytes, which must not be read as settings.
        if (!CryptDecrypt(key.get(), 0, TRUE, 0, reinterpret_cast<BYTE*>(&buffer[0]), &length)) return false;
        buffer.resize(length);
    }
    return true;
}

std::string embeddedSettingsTextFromBlock(std::string block, const std::string& upgradeCode) {
    if (!decipherBlock(block, upgradeCode)) return std::string();
    const int units = static_cast<int>(embeddedTextUnits(block));
    if (units == 0) return std::string();
    const wchar_t* text = reinterpret_cast<const wchar_t*>(block.data());
    const int size = WideCharToMultiByte(CP_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string result(size, '\0');
    WideCharToMultiByte(CP_ACP, 0, text, units, &result[0], size, nullptr, nullptr);
    return result;
}

std::string loadEmbeddedSettingsText(const std::string& upgradeCode) {
    HRSRC resource = FindResourceExA(nullptr, RT_RCDATA, MAKEINTRESOURCEA(IDR_EMBEDDED_SETTINGS),
                                     MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    if (!resource) {
        if (tracing()) trace("settings", "no embedded block");
        return std::string();
    }
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!data) return std::string();
    std::string text = embeddedSettingsTextFromBlock(std::string(data, SizeofResource(nullptr, resource)), upgradeCode);
    // Its text is never traced: the block is enciphered so that it is not read.
    if (tracing()) {
        trace("settings", {"embedded block of ", traceNumber(SizeofResource(nullptr, resource)),
                           " bytes: ", text.empty() ? "not deciphered with the Upgrade Code, or empty" : "deciphered"});
    }
    return text;
}
