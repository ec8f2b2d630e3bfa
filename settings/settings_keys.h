#pragma once
// Every section and key of the settings file that the launcher reads, with
// how and when it is read, what it accepts and what it does. The one list of
// them: the launcher reads keys only through it (settings/start_settings.h),
// and the settings checker and the settings reference are made from it.
#include <cstddef>
#include <cstdint>
#include <string>

// The names of the sections and keys, for the table below and for every
// read of the launcher. Inline: each name is one object in the program.
// The sections.
inline constexpr char kProductInformation[] = "Product Information";
inline constexpr char kJavaRuntimeEnvironment[] = "Java Runtime Environment";
inline constexpr char kClassPath[] = "Class Path";
inline constexpr char kApplication[] = "Application";
inline constexpr char kDisplay[] = "Display";
inline constexpr char kEnvironment[] = "Environment";
// [Product Information]
inline constexpr char kProductCode[] = "Product Code";
inline constexpr char kUpgradeCode[] = "Upgrade Code";
inline constexpr char kProductName[] = "Product Name";
// [Java Runtime Environment]
inline constexpr char kMinimumVersion[] = "Minimum Version";
inline constexpr char kMaximumVersion[] = "Maximum Version";
inline constexpr char kPreferredVersions[] = "Preferred versions";
inline constexpr char kJrePath[] = "JRE Path";
inline constexpr char kJvmType[] = "JVM Type";
inline constexpr char kJvmSource[] = "JVM Source";
inline constexpr char kVmProvider[] = "VM Provider";
inline constexpr char kMainClass[] = "Main Class";
inline constexpr char kSystemPath[] = "System Path";
inline constexpr char kLibraryPath[] = "Library Path";
inline constexpr char kVmParameters[] = "Virtual Machine Parameters";
inline constexpr char kMainModule[] = "Main Module";
inline constexpr char kModulePath[] = "Module Path";
// [Class Path]: its one key has the section's name, kClassPath.
// [Application]
inline constexpr char kApplicationType[] = "Application Type";
inline constexpr char kSingleInstance[] = "Single Instance";
inline constexpr char kFailureCheck[] = "Failure Check";
inline constexpr char kOverrideWorkingDir[] = "Override WorkingDir";
inline constexpr char kOutputFile[] = "Output File";
inline constexpr char kErrorFile[] = "Error File";
inline constexpr char kCmd[] = "Cmd";
// [Display]
inline constexpr char kSplashScreen[] = "Splash Screen";
inline constexpr char kSplashScreenShadow[] = "Splash Screen Shadow";
inline constexpr char kPrefferNativeSplash[] = "Preffer Native Splash Screen";
inline constexpr char kPreferNativeSplash[] = "Prefer Native Splash Screen";
// [Java Runtime Environment], added later
inline constexpr char kClassDataSharing[] = "Class Data Sharing";
inline constexpr char kRestartOnExitCode[] = "Restart On Exit Code";
inline constexpr char kRestartOnCrash[] = "Restart On Crash";
inline constexpr char kUserVmParameters[] = "User VM Parameters";
// [Environment]: every key is the name of a variable; the row's key stands for them.
inline constexpr char kEnvironmentVariable[] = "NAME";
inline constexpr char kCommandLine[] = "Command Line";

// Every key of the table, in the table's order: the launcher reads a key
// only by its id, so every read goes by the table's row.
enum class SettingId : unsigned char {
    ProductCode,
    UpgradeCode,
    ProductName,
    MinimumVersion,
    MaximumVersion,
    PreferredVersions,
    JrePath,
    JvmType,
    JvmSource,
    VmProvider,
    MainClass,
    SystemPath,
    LibraryPath,
    VmParameters,
    ClassPath,
    ApplicationType,
    SingleInstance,
    FailureCheck,
    OverrideWorkingDir,
    OutputFile,
    ErrorFile,
    Cmd,
    SplashScreen,
    SplashScreenShadow,
    PrefferNativeSplash,
    PreferNativeSplash,
    MainModule,
    ModulePath,
    ClassDataSharing,
    RestartOnExitCode,
    RestartOnCrash,
    UserVmParameters,
    EnvironmentVariable,
    CommandLine,
};

// How a key reaches the launcher.
enum class SettingRead {
    Layered,           // embedded block, then the settings file, then its "+" section
    Plain,             // the settings file alone
    LayeredAndPlain,   // both: the single-instance set-up reads the file alone first
    PerUserOrLayered,  // the per-user settings file when it exists, else layered
};

// What kind of value a key holds.
enum class SettingValue {
    Text,          // used unchanged
    Version,       // a Java version, or "any"
    VersionList,   // versions separated by ";"
    Keyword,       // one of `allowed`; anything else acts as the default
    Folder,        // a runtime folder
    File,          // a file path, environment references expanded
    FolderList,    // folders separated by ";"
    ClassPath,     // class-path entries separated by ";", wildcards allowed
    ClassName,     // a fully qualified class name with "." separators
    ModuleName,    // a module name, optionally followed by "/" and its main class
    VmParameters,  // VM options separated by blanks
    Arguments,     // further arguments for the application
    ExitCodes,     // decimal exit codes separated by ";"
    Variable,      // an environment variable's value, references expanded
};

// How a keyword value is compared.
enum class SettingCase {
    NotAKeyword,
    Exact,    // letter case matters
    AnyCase,  // letter case is ignored
};

// When in the start a key is read. Every key is read once, in the one pass
// of the settings (after the command line and the single-instance channel),
// unless its row says otherwise. Nothing is read back later: the "JRE Not
// Found" dialog writes the user's choice as "JRE Path" for the next start.
enum class SettingPass {
    Start,          // the settings pass
    BeforeChannel,  // before the single-instance channel, from the settings file alone: a later start reads no more
    WithSplash,     // in the settings pass, unless "-nosplash" or "/nosplash" is given
    WithPicture,    // in the settings pass, only when "Splash Screen" names a picture
    WithMainModule,  // in the settings pass, only when "Main Module" is set
};

struct SettingKey {
    SettingId id;  // its index in the table
    const char* section;
    const char* key;
    SettingRead read;
    SettingValue value;
    SettingCase valueCase;
    // The accepted keywords, empty-terminated; for Version, the keyword
    // that means no bound.
    const char* allowed[5];
    SettingPass pass = SettingPass::Start;
};

// The row of `id`.
const SettingKey& settingKey(SettingId id);

// What a key's row says to a reader: for the settings reference and
// kesto-check.
struct SettingKeyText {
    SettingId id;           // its index
    const char* whenEmpty;  // what an absent or empty value means
    const char* meaning;    // one line
};
const SettingKeyText& settingKeyText(SettingId id);
// The index of `value` among the key's keywords (by its case rule), or -1.
int keywordIndex(const SettingKey& key, const std::string& value);

// The sections, in the order a packager reads them.
extern const char* const settingSections[6];
extern const SettingKey settingKeys[];
extern const std::size_t settingKeyCount;

// The key of exactly `section` and `key`, or with letter case ignored (as
// the system's profile functions compare names in the settings file);
// null when the launcher reads no such key. Every key of [Environment] is
// its one row.
const SettingKey* findSettingKey(const std::string& section, const std::string& key, bool ignoreCase);
// Whether `section` is a section the launcher reads.
bool isSettingSection(const std::string& section, bool ignoreCase);
// Whether `value` is one of the key's keywords (by its case rule).
bool isAllowedKeyword(const SettingKey& key, const std::string& value);
// Whether a key of this kind can come from the embedded block or a "+" section.
bool isLayered(SettingRead read);

// Whether the "Restart On Exit Code" text, decimal codes separated by ";"
// (blanks around each allowed), lists `code`; a negative code and its
// 32-bit unsigned form are the same, and a piece that is no such code is
// skipped. With kEveryExitCode: whether every piece is such a code.
inline constexpr std::int64_t kEveryExitCode = -(std::int64_t(1) << 40);
bool listsExitCode(const std::string& text, std::int64_t code);
