#include "settings/settings_keys.h"

namespace {

constexpr SettingRead L = SettingRead::Layered;
constexpr SettingRead P = SettingRead::Plain;
constexpr SettingCase None = SettingCase::NotAKeyword;
constexpr SettingCase Exact = SettingCase::Exact;
constexpr SettingCase AnyCase = SettingCase::AnyCase;

// Names are ASCII, so folding single bytes is enough.
char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(const std::string& a, const char* b, bool ignoreCase) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (ignoreCase ? folded(a[i]) != folded(b[i]) : a[i] != b[i]) return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

const char* const settingSections[6] = {kProductInformation, kJavaRuntimeEnvironment, kClassPath, kApplication,
                                        kDisplay, kEnvironment};

constexpr SettingKey settingKeys[] = {
    {SettingId::ProductCode, kProductInformation, kProductCode,
     P,
     SettingValue::Text,
     None,
     {}},
    {SettingId::UpgradeCode, kProductInformation, kUpgradeCode,
     P,
     SettingValue::Text,
     None,
     {}},
    {SettingId::ProductName, kProductInformation, kProductName,
     P,
     SettingValue::Text,
     None,
     {}},

    {SettingId::MinimumVersion, kJavaRuntimeEnvironment, kMinimumVersion,
     L,
     SettingValue::Version,
     Exact,
     {"any"}},
    {SettingId::MaximumVersion, kJavaRuntimeEnvironment, kMaximumVersion,
     L,
     SettingValue::Version,
     Exact,
     {"any"}},
    {SettingId::PreferredVersions, kJavaRuntimeEnvironment, kPreferredVersions,
     L,
     SettingValue::VersionList,
     None,
     {}},
    {SettingId::JrePath, kJavaRuntimeEnvironment, kJrePath,
     SettingRead::PerUserOrLayered,
     SettingValue::Folder,
     None,
     {}},
    {SettingId::JvmType, kJavaRuntimeEnvironment, kJvmType,
     L,
     SettingValue::Keyword,
     Exact,
     {"server", "favor_server"}},
    {SettingId::JvmSource, kJavaRuntimeEnvironment, kJvmSource,
     L,
     SettingValue::Keyword,
     Exact,
     {"favor_JRE", "favor_JDK", "only_JRE", "only_JDK"}},
    {SettingId::VmProvider, kJavaRuntimeEnvironment, kVmProvider,
     L,
     SettingValue::Keyword,
     AnyCase,
     {"jrockit", "favor_sun", "favor_jrockit", "any"}},
    {SettingId::MainClass, kJavaRuntimeEnvironment, kMainClass,
     L,
     SettingValue::ClassName,
     None,
     {}},
    {SettingId::SystemPath, kJavaRuntimeEnvironment, kSystemPath,
     L,
     SettingValue::FolderList,
     None,
     {}},
    {SettingId::LibraryPath, kJavaRuntimeEnvironment, kLibraryPath,
     L,
     SettingValue::FolderList,
     None,
     {}},
    {SettingId::VmParameters, kJavaRuntimeEnvironment, kVmParameters,
     L,
     SettingValue::VmParameters,
     None,
     {}},

    {SettingId::ClassPath, kClassPath, kClassPath,
     L,
     SettingValue::ClassPath,
     None,
     {}},

    {SettingId::ApplicationType, kApplication, kApplicationType,
     SettingRead::LayeredAndPlain,
     SettingValue::Keyword,
     Exact,
     {"service"}, SettingPass::BeforeChannel},
    {SettingId::SingleInstance, kApplication, kSingleInstance,
     P,
     SettingValue::Keyword,
     Exact,
     {"yes"}, SettingPass::BeforeChannel},
    {SettingId::FailureCheck, kApplication, kFailureCheck,
     L,
     SettingValue::Keyword,
     AnyCase,
     {"Yes"}},
    {SettingId::OverrideWorkingDir, kApplication, kOverrideWorkingDir,
     L,
     SettingValue::Keyword,
     AnyCase,
     {"Yes"}},
    {SettingId::OutputFile, kApplication, kOutputFile,
     L,
     SettingValue::File,
     None,
     {}},
    {SettingId::ErrorFile, kApplication, kErrorFile,
     L,
     SettingValue::File,
     None,
     {}},
    {SettingId::Cmd, kApplication, kCmd, L, SettingValue::Arguments, None, {}},

    {SettingId::SplashScreen, kDisplay, kSplashScreen,
     P,
     SettingValue::File,
     None,
     {}, SettingPass::WithSplash},
    {SettingId::SplashScreenShadow, kDisplay, kSplashScreenShadow,
     P,
     SettingValue::Keyword,
     Exact,
     {"true"}, SettingPass::WithPicture},
    {SettingId::PrefferNativeSplash, kDisplay, kPrefferNativeSplash,
     P,
     SettingValue::Keyword,
     AnyCase,
     {"Yes"}, SettingPass::WithPicture},
    {SettingId::PreferNativeSplash, kDisplay, kPreferNativeSplash,
     P,
     SettingValue::Keyword,
     AnyCase,
     {"Yes"}, SettingPass::WithPicture},

    {SettingId::MainModule, kJavaRuntimeEnvironment, kMainModule,
     L,
     SettingValue::ModuleName,
     None,
     {}},
    {SettingId::ModulePath, kJavaRuntimeEnvironment, kModulePath,
     L,
     SettingValue::FolderList,
     None,
     {}, SettingPass::WithMainModule},
    {SettingId::ClassDataSharing, kJavaRuntimeEnvironment, kClassDataSharing,
     L,
     SettingValue::Keyword,
     Exact,
     {"auto"}},
    {SettingId::RestartOnExitCode, kApplication, kRestartOnExitCode,
     L,
     SettingValue::ExitCodes,
     None,
     {}},
    {SettingId::RestartOnCrash, kApplication, kRestartOnCrash,
     L,
     SettingValue::Keyword,
     Exact,
     {"yes"}},
    {SettingId::UserVmParameters, kJavaRuntimeEnvironment, kUserVmParameters,
     P,
     SettingValue::Keyword,
     Exact,
     {"no"}},
    {SettingId::EnvironmentVariable, kEnvironment, kEnvironmentVariable,
     P,
     SettingValue::Variable,
     None,
     {}},
    {SettingId::CommandLine, kApplication, kCommandLine,
     P,
     SettingValue::Keyword,
     Exact,
     {"standard"}, SettingPass::BeforeChannel},
};

const std::size_t settingKeyCount = sizeof settingKeys / sizeof settingKeys[0];

namespace {
constexpr bool rowsInIdOrder() {
    for (std::size_t i = 0; i < sizeof settingKeys / sizeof settingKeys[0]; ++i) {
        if (static_cast<std::size_t>(settingKeys[i].id) != i) return false;
    }
    return true;
}
static_assert(rowsInIdOrder(), "every row stands at the index of its id");
static_assert(sizeof settingKeys / sizeof settingKeys[0] == static_cast<std::size_t>(SettingId::CommandLine) + 1,
              "a row for every id");
}  // namespace

const SettingKey& settingKey(SettingId id) { return settingKeys[static_cast<std::size_t>(id)]; }

int keywordIndex(const SettingKey& key, const std::string& value) {
    for (int i = 0; i < 5 && key.allowed[i] != nullptr; ++i) {
        if (sameName(value, key.allowed[i], key.valueCase == SettingCase::AnyCase)) return i;
    }
    return -1;
}

const SettingKey* findSettingKey(const std::string& section, const std::string& key, bool ignoreCase) {
    if (sameName(section, kEnvironment, ignoreCase)) return &settingKey(SettingId::EnvironmentVariable);
    for (const SettingKey& k : settingKeys) {
        if (sameName(section, k.section, ignoreCase) && sameName(key, k.key, ignoreCase)) return &k;
    }
    return nullptr;
}

bool isSettingSection(const std::string& section, bool ignoreCase) {
    for (const char* name : settingSections) {
        if (sameName(section, name, ignoreCase)) return true;
    }
    return false;
}

bool isAllowedKeyword(const SettingKey& key, const std::string& value) { return keywordIndex(key, value) >= 0; }

bool isLayered(SettingRead read) { return read != SettingRead::Plain; }

bool listsExitCode(const std::string& text, std::int64_t code) {
    bool listed = false, all = true;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::size_t i = start, last = end;
        start = end + 1;
        while (i < last && (text[i] == ' ' || text[i] == '\t')) ++i;
        while (last > i && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
        if (i == last) continue;  // an empty piece names no code
        const bool negative = text[i] == '-';
        i += negative;
        // Up to the system's 32 bits: 4294967295 and -1 are the same code.
        std::uint64_t value = 0;
        bool valid = i < last;
        for (; i < last && valid; ++i) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            valid = text[i] >= '0' && text[i] <= '9' && value <= (negative ? 0x80000000u : 0xFFFFFFFFu);
        }
        all = all && valid;
        listed = listed || (valid && static_cast<std::uint32_t>(negative ? 0 - value : value) ==
                                         static_cast<std::uint32_t>(code));
    }
    return code == kEveryExitCode ? all : listed;
}
