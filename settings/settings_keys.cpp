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
     {},
     "empty",
     "names the folder of the per-user settings file, below the product name"},
    {SettingId::UpgradeCode, kProductInformation, kUpgradeCode,
     P,
     SettingValue::Text,
     None,
     {},
     "empty: an embedded block stays unread",
     "the key that deciphers the embedded settings block"},
    {SettingId::ProductName, kProductInformation, kProductName,
     P,
     SettingValue::Text,
     None,
     {},
     "empty",
     "names the folder of the per-user settings file"},

    {SettingId::MinimumVersion, kJavaRuntimeEnvironment, kMinimumVersion,
     L,
     SettingValue::Version,
     Exact,
     {"any"},
     "no lower bound",
     "the lowest Java version accepted"},
    {SettingId::MaximumVersion, kJavaRuntimeEnvironment, kMaximumVersion,
     L,
     SettingValue::Version,
     Exact,
     {"any"},
     "no upper bound",
     "the highest Java version accepted; missing groups are the highest"},
    {SettingId::PreferredVersions, kJavaRuntimeEnvironment, kPreferredVersions,
     L,
     SettingValue::VersionList,
     None,
     {},
     "none",
     "versions, separated by \";\", taken before a higher one"},
    {SettingId::JrePath, kJavaRuntimeEnvironment, kJrePath,
     SettingRead::PerUserOrLayered,
     SettingValue::Folder,
     None,
     {},
     "no configured runtime",
     "the runtime folder tried first; the \"JRE Not Found\" dialog stores the user's choice"},
    {SettingId::JvmType, kJavaRuntimeEnvironment, kJvmType,
     L,
     SettingValue::Keyword,
     Exact,
     {"server", "favor_server"},
     "client-type VMs first, the server VM after them",
     "which VM library of a runtime is taken"},
    {SettingId::JvmSource, kJavaRuntimeEnvironment, kJvmSource,
     L,
     SettingValue::Keyword,
     Exact,
     {"favor_JRE", "favor_JDK", "only_JRE", "only_JDK"},
     "runtimes and development kits alike",
     "whether registered runtimes (JRE) or development kits (JDK) are searched or favoured"},
    {SettingId::VmProvider, kJavaRuntimeEnvironment, kVmProvider,
     L,
     SettingValue::Keyword,
     AnyCase,
     {"jrockit", "favor_sun", "favor_jrockit", "any"},
     "JavaSoft runtimes only",
     "whose registered runtimes are searched or favoured"},
    {SettingId::MainClass, kJavaRuntimeEnvironment, kMainClass,
     L,
     SettingValue::ClassName,
     None,
     {},
     "required",
     "the class whose main is called"},
    {SettingId::SystemPath, kJavaRuntimeEnvironment, kSystemPath,
     L,
     SettingValue::FolderList,
     None,
     {},
     "none",
     "folders put before the previous \"Path\""},
    {SettingId::LibraryPath, kJavaRuntimeEnvironment, kLibraryPath,
     L,
     SettingValue::FolderList,
     None,
     {},
     "none",
     "folders put first in java.library.path"},
    {SettingId::VmParameters, kJavaRuntimeEnvironment, kVmParameters,
     L,
     SettingValue::VmParameters,
     None,
     {},
     "none",
     "further VM options; -Xms, -Xmx and -Xss also as a percentage of memory"},

    {SettingId::ClassPath, kClassPath, kClassPath,
     L,
     SettingValue::ClassPath,
     None,
     {},
     "required",
     "the class path; \"dir\\*\" stands for the folder's jar files"},

    {SettingId::ApplicationType, kApplication, kApplicationType,
     SettingRead::LayeredAndPlain,
     SettingValue::Keyword,
     Exact,
     {"service"},
     "an ordinary application",
     "\"service\": no per-user settings file and no single-instance mode", SettingPass::BeforeChannel},
    {SettingId::SingleInstance, kApplication, kSingleInstance,
     P,
     SettingValue::Keyword,
     Exact,
     {"yes"},
     "off",
     "one running application per exe path; later starts hand their arguments over", SettingPass::BeforeChannel},
    {SettingId::FailureCheck, kApplication, kFailureCheck,
     L,
     SettingValue::Keyword,
     AnyCase,
     {"Yes"},
     "off",
     "an exception thrown by main is shown in a dialog"},
    {SettingId::OverrideWorkingDir, kApplication, kOverrideWorkingDir,
     L,
     SettingValue::Keyword,
     AnyCase,
     {"Yes"},
     "off",
     "the exe's folder becomes the working directory"},
    {SettingId::OutputFile, kApplication, kOutputFile,
     L,
     SettingValue::File,
     None,
     {},
     "standard output not redirected",
     "the file that standard output is written to"},
    {SettingId::ErrorFile, kApplication, kErrorFile,
     L,
     SettingValue::File,
     None,
     {},
     "standard error not redirected",
     "the file that standard error is written to"},
    {SettingId::Cmd, kApplication, kCmd, L, SettingValue::Arguments, None, {}, "none", "further arguments for main, after the user's"},

    {SettingId::SplashScreen, kDisplay, kSplashScreen,
     P,
     SettingValue::File,
     None,
     {},
     "no splash screen",
     "the picture shown while the runtime starts", SettingPass::WithSplash},
    {SettingId::SplashScreenShadow, kDisplay, kSplashScreenShadow,
     P,
     SettingValue::Keyword,
     Exact,
     {"true"},
     "no shadow",
     "the splash window casts the system's drop shadow", SettingPass::WithPicture},
    {SettingId::PrefferNativeSplash, kDisplay, kPrefferNativeSplash,
     P,
     SettingValue::Keyword,
     AnyCase,
     {"Yes"},
     "the launcher's own splash window",
     "the runtime's splashscreen.dll shows the picture", SettingPass::WithPicture},
    {SettingId::PreferNativeSplash, kDisplay, kPreferNativeSplash,
     P,
     SettingValue::Keyword,
     AnyCase,
     {"Yes"},
     "the launcher's own splash window",
     "the same, read only when \"Preffer Native Splash Screen\" is absent or empty", SettingPass::WithPicture},

    {SettingId::MainModule, kJavaRuntimeEnvironment, kMainModule,
     L,
     SettingValue::ModuleName,
     None,
     {},
     "none: a start from the class path",
     "the module started, its class after \"/\""},
    {SettingId::ModulePath, kJavaRuntimeEnvironment, kModulePath,
     L,
     SettingValue::FolderList,
     None,
     {},
     "none",
     "the --module-path option", SettingPass::WithMainModule},
    {SettingId::ClassDataSharing, kJavaRuntimeEnvironment, kClassDataSharing,
     L,
     SettingValue::Keyword,
     Exact,
     {"auto"},
     "off",
     "a class-data archive kept for the application and runtime, mapped by later starts"},
    {SettingId::RestartOnExitCode, kApplication, kRestartOnExitCode,
     L,
     SettingValue::ExitCodes,
     None,
     {},
     "no restart",
     "start again on one of these exit codes"},
    {SettingId::RestartOnCrash, kApplication, kRestartOnCrash,
     L,
     SettingValue::Keyword,
     Exact,
     {"yes"},
     "no restart",
     "start again after a VM crash"},
    {SettingId::UserVmParameters, kJavaRuntimeEnvironment, kUserVmParameters,
     P,
     SettingValue::Keyword,
     Exact,
     {"no"},
     "the user's follow",
     "no user VM parameters"},
    {SettingId::EnvironmentVariable, kEnvironment, kEnvironmentVariable,
     P,
     SettingValue::Variable,
     None,
     {},
     "unchanged",
     "sets NAME; KESTO_* refused"},
    {SettingId::CommandLine, kApplication, kCommandLine,
     P,
     SettingValue::Keyword,
     Exact,
     {"standard"},
     "own rules",
     "the C runtime's rules", SettingPass::BeforeChannel},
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
