// The checks over a table of application folders: each case a settings
// file, the files beside it and what the report must say. Every warning and
// error of a case is listed, so a check that fires where it should not
// fails the case too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_folder.h"
#include "tools/check/app_files.h"
#include "tools/check/settings_check.h"

namespace {

struct File {
    const char* path;
    std::string content;
};

struct Case {
    const char* name;
    std::string ini;
    std::vector<File> files;
    int exitCode;
    // Each is found in exactly one finding, rendered "severity [section] key: message".
    std::vector<std::string> expected;
    const char* block = nullptr;  // the embedded block's text, when the exe has one
    std::uint16_t exeMachine = 0;  // run.exe's PE machine, when known
    // run.exe carries this jar, whose manifest names `jarMainClass` (or why not).
    std::string carriedJar = "";
    const char* jarMainClass = "";
};

const std::string kJre = "[Java Runtime Environment]\nMain Class=app.Main\n";
const std::string kClasses = "[Class Path]\nClass Path=classes\n";
const File kMainClass{"classes/app/Main.class", "x"};
const std::string kPng = "\x89PNG\r\n\x1a\n";
const std::string kVm32 = peHeader(0x14C), kVm64 = peHeader(0x8664);

std::string render(const Finding& f) {
    const char* severity = f.severity == Severity::Error     ? "error"
                           : f.severity == Severity::Warning ? "warning"
                                                             : "note";
    return std::string(severity) + " [" + f.section + "] " + f.key + ": " + f.message;
}

const Case kCases[] = {
    {"ReadmeExample",
     "[Java Runtime Environment]\nMain Class=com.example.app.Main\nMinimum Version=1.6\n\n[Class Path]\n"
     "Class Path=lib\\app.jar;lib\\util.jar\n",
     {{"lib/app.jar", zipArchive({"META-INF/MANIFEST.MF", "com/example/app/Main.class"})},
      {"lib/util.jar", zipArchive({"com/example/util/Text.class"})}},
     0,
     {}},
    {"NamesTheLauncherDoesNotRead",
     "[Java Runtime Environment]\nMainClass=app.Main\nMain Class=app.Main\nMinVersion=1.8\n[Java Runtime]\n"
     "JVM Type=server\n[Display]\nPrefer Native Splash Screen=yes\nPrefered Native Splash "
     "Screen=yes\n[Application]\nClass Path=classes\n"
     "Colour=blue\n[Runtime]\nColour=red\nJRE Path=jre\n[Look [and] feel]\n" +
         kClasses,
     {kMainClass},
     1,
     {"warning [Java Runtime Environment] MainClass: did you mean Main Class?",
      "warning [Java Runtime Environment] MinVersion: did you mean Minimum Version?",
      "warning [Java Runtime] : unknown section; did you mean [Java Runtime Environment]?",
      "warning [Display] Prefered Native Splash Screen: did you mean Prefer Native Splash Screen?",
      "warning [Application] Class Path: read only in [Class Path]",
      "warning [Application] Colour: unknown key: the launcher never reads it",
      "warning [Runtime] : unknown section: the launcher never reads it; JRE Path belongs in [Java Runtime "
      "Environment]",
      "warning [Look [and] feel] : unknown section: the launcher never reads it"}},
    {"NamesInAnyCaseAreTheLaunchersOwn",
     "[java runtime environment]\nmain class=app.Main\n[CLASS PATH]\nclass path=classes\n",
     {kMainClass},
     0,
     {}},
    {"KeywordsTakenOtherwiseThanMeant",
     kJre + kClasses +
         "[Application]\nSingle Instance=Yes\nFailure Check=true\nOverride WorkingDir=YES\nApplication Type=Service\n"
         "[Java Runtime Environment+]\nJVM Type=server\nJVM Source=only_JDK_please\n[Java Runtime Environment]\n",
     {kMainClass},
     1,
     {"warning [Application] Single Instance: \"Yes\" is not \"yes\": only \"yes\", exactly so",
      "warning [Application] Failure Check: unknown value \"true\" (known: Yes)",
      "warning [Application] Application Type: \"Service\" is not \"service\"",
      "warning [Java Runtime Environment] JVM Type: from a \"+\" section the value is \" server\", after a blank, "
      "which is no keyword: set \"server\" in [Java Runtime Environment] itself",
      "warning [Java Runtime Environment] JVM Source: unknown value \" only_JDK_please\"",
      "warning [Java Runtime Environment] : repeated (first at line 1): only the first is read"}},
    {"RestartEnvironmentAndTheCommandLineRule",
     kJre + "User VM Parameters=No\n" + kClasses +
         "[Application]\nRestart On Exit Code=3; -1;x3;4294967296\nRestart On Crash=Yes\nCommand Line=standard\n"
         "[Environment]\nAPP_HOME=%KESTO_EXE_DIR%\\home\nkesto_jvm_home=C:\\x\nA%B=c\nPath=%APP_HOME%;%Path%\n",
     {kMainClass},
     1,
     {"warning [Java Runtime Environment] User VM Parameters: \"No\" is not \"no\": only \"no\", exactly so",
      "warning [Application] Restart On Exit Code: \"3; -1;x3;4294967296\" holds a piece that is no exit code",
      "warning [Application] Restart On Crash: \"Yes\" is not \"yes\"",
      "warning [Environment] kesto_jvm_home: refused: the launcher sets no variable that is its own",
      "warning [Environment] A%B: refused"}},
    {"SourceAndProvider",
     kJre + "JVM Source=favor_jre\nVM Provider=FAVOR_JROCKIT\n" + kClasses,
     {kMainClass},
     1,
     {"warning [Java Runtime Environment] JVM Source: \"favor_jre\" is not \"favor_JRE\": only \"favor_JRE\", exactly "
      "so, is taken; every registered runtime and development kit is passed over"}},
    {"Versions",
     kJre + "Minimum Version=Any\nMaximum Version=1.8+\nPreferred versions=1.8;latest;\n" + kClasses,
     {kMainClass},
     2,
     {"error [Java Runtime Environment] Minimum Version: \"Any\" is not a version (the keyword is \"any\", lower "
      "case): the launcher stops with a settings error",
      "error [Java Runtime Environment] Maximum Version: \"1.8+\" is not a version",
      "warning [Java Runtime Environment] Preferred versions: entry \"latest\" is not a version"}},
    {"MinimumAboveMaximum",
     kJre + "Minimum Version=11\nMaximum Version=1.8\n" + kClasses,
     {kMainClass},
     2,
     {"error [Java Runtime Environment] Minimum Version: 11 is above Maximum Version 1.8"}},
    {"MinimumWithinAMaximumOfFewerGroups",
     kJre + "Minimum Version=1.8.0_202\nMaximum Version=1.8\n" + kClasses,
     {kMainClass},
     0,
     {}},
    {"MemoryPercentages",
     kJre + "Virtual Machine Parameters=-Xmx150P \"-Xms10:512:256P\" -Xss1m -Xmx50:64T\n" + kClasses,
     {kMainClass},
     1,
     {"warning [Java Runtime Environment] Virtual Machine Parameters: \"-Xmx150P\": 150 percent of physical memory",
      "warning [Java Runtime Environment] Virtual Machine Parameters: \"-Xms10:512:256P\": the lower bound 512 MB "
      "is above the upper bound 256 MB"}},
    {"ClassPathFiles",
     kJre + "[Class Path]\nClass Path=classes;lib\\*;missing.jar;nowhere\\*;*\n",
     {kMainClass, {"lib/a.Jar", zipArchive({})}, {"run.exe", "MZ"}},
     1,
     {"warning [Class Path] Class Path: \"lib\\*\": a.Jar is passed over (only .jar and .JAR count)",
      "warning [Class Path] Class Path: \"lib\\*\" matches no jar file",
      "warning [Class Path] Class Path: \"missing.jar\" not found",
      "warning [Class Path] Class Path: \"nowhere\\*\": folder not found",
      "warning [Class Path] Class Path: \"*\" matches no jar file"}},
    {"MainClassInAWildcardJarAndNamesInAnyCase",
     kJre + "[Class Path]\nClass Path=LIB\\*;%KESTO_EXE_DIR%\\Extra\\Tools.JAR\n",
     {{"lib/b.jar", zipArchive({"app/Other.class"})},
      {"lib/a.JAR", zipArchive({"app/Main.class"})},
      {"extra/tools.jar", zipArchive({})}},
     0,
     {}},
    {"MainClassNowhere",
     "[Java Runtime Environment]\nMain Class=app.Main.class\n[Class Path]\nClass Path=lib\\app.jar;classes\n",
     {{"lib/app.jar", zipArchive({"app/Main.java", "App/Main.class"})}, {"classes/", ""}},
     2,
     {"warning [Java Runtime Environment] Main Class: \"app.Main.class\" names a file: give the class, \"app.Main\"",
      "error [Java Runtime Environment] Main Class: app.Main.class (app/Main/class.class) is in no folder or jar"}},
    {"MainClassBeyondWhatCanBeRead",
     kJre + "[Class Path]\nClass Path=broken.jar;%APP_LIB%\\app.jar;C:\\libs\\app.jar\n",
     {{"broken.jar", "not a zip archive, only some text that is long enough"}},
     1,
     {"warning [Class Path] Class Path: \"broken.jar\": no zip directory (not a jar)",
      "note [Class Path] Class Path: \"%APP_LIB%\\app.jar\" depends on %APP_LIB%: not checked",
      "note [Class Path] Class Path: \"C:\\libs\\app.jar\" cannot be checked on this machine",
      "note [Java Runtime Environment] Main Class: app.Main is in none of the class path's entries that could be "
      "read"}},
    {"RequiredKeysMissing",
     "[Java Runtime Environment]\nMain Class=\n[Class Path]\n",
     {},
     2,
     {"error [Java Runtime Environment] Main Class: not set: the start ends with \"Main class was not specified in INI "
      "file.\"",
      "error [Class Path] Class Path: not set: the start ends with \"Java Class Path was not specified in INI "
      "file.\""}},
    {"SplashPictures",
     kJre + kClasses + "[Display]\nSplash Screen=splash.png\n",
     {kMainClass, {"splash.png", kPng + "rest"}},
     0,
     {}},
    // Taken as written, as "JRE Path" is.
    {"SplashNamedByAReference",
     kJre + kClasses + "[Display]\nSplash Screen=%KESTO_EXE_DIR%\\splash.png\n",
     {kMainClass, {"splash.png", kPng + "rest"}},
     1,
     {"warning [Display] Splash Screen: \"%KESTO_EXE_DIR%\\splash.png\": %KESTO_EXE_DIR% is not expanded here "
      "(Splash Screen is taken as written), so no splash screen is shown; write \"splash.png\", which is the exe "
      "folder's"}},
    {"SplashThatIsNoPicture",
     kJre + kClasses + "[Display]\nSplash Screen=images\\splash.bmp\nSplash Screen Shadow=yes\n",
     {kMainClass, {"images/splash.bmp", "<html>"}},
     1,
     {"warning [Display] Splash Screen: \"images\\splash.bmp\" is not a picture",
      "warning [Display] Splash Screen Shadow: unknown value \"yes\" (known: true)"}},
    // An icon whose directory does not fit in the file is refused; one whose
    // images all lie inside it is a picture.
    {"SplashThatIsAnIconWithoutRoomForItsImage",
     kJre + kClasses + "[Display]\nSplash Screen=splash.ico\n",
     {kMainClass, {"splash.ico", std::string("\0\0\1\0\1\0", 6) + "rest"}},
     1,
     {"warning [Display] Splash Screen: \"splash.ico\" is not a picture"}},
    {"SplashThatIsAnIcon",
     kJre + kClasses + "[Display]\nSplash Screen=splash.ico\n",
     {kMainClass, {"splash.ico", std::string("\0\0\1\0\1\0\1\1\0\0\1\0\x20\0\4\0\0\0\x16\0\0\0", 22) + "data"}},
     0,
     {}},
    {"SplashMissingAndExtendedInVain",
     kJre + kClasses + "[Display]\nSplash Screen=splash.bmp\n[Display+]\nSplash Screen Shadow=true\n",
     {kMainClass},
     1,
     {"warning [Display] Splash Screen: \"splash.bmp\" not found: no splash screen is shown",
      "warning [Display+] Splash Screen Shadow: read from [Display] alone: a \"+\" section cannot extend it"}},
    {"RuntimeFolders",
     kJre + "JRE Path=jre\n" + kClasses,
     {kMainClass, {"jre/bin/java.dll", ""}},
     1,
     {"warning [Java Runtime Environment] JRE Path: \"jre\" holds no VM library"}},
    {"RuntimeFolderWithItsVm",
     kJre + "JRE Path=jre\\\n" + kClasses,
     {kMainClass, {"jre/bin/client/jvm.dll", kVm64}},
     0,
     {"note [Java Runtime Environment] JRE Path: \"jre\\\" holds a 64-bit x64 VM library: only a 64-bit x64 "
      "launcher"}},
    {"RuntimeFolderForTheExesOwnArchitecture",
     kJre + "JRE Path=jre\n" + kClasses,
     {kMainClass, {"jre/bin/server/jvm.dll", kVm32}},
     0,
     {},
     nullptr,
     0x14C},
    // The launcher takes the path as written: nothing is ever found there.
    {"RuntimeFolderNamedByAReference",
     kJre + "JRE Path=%KESTO_EXE_DIR%\\jre\\\n" + kClasses,
     {kMainClass, {"jre/bin/client/jvm.dll", kVm32}},
     2,
     {"error [Java Runtime Environment] JRE Path: \"%KESTO_EXE_DIR%\\jre\\\": %KESTO_EXE_DIR% is not expanded "
      "here (JRE Path is taken as written), so no runtime is found there; write \"jre\\\", which is the exe "
      "folder's"}},
    {"RuntimeFolderOfTheOtherArchitecture",
     kJre + "JRE Path=jre\n" + kClasses,
     {kMainClass, {"jre/bin/client/jvm.dll", kVm64}, {"jre/bin/server/jvm.dll", kVm64}},
     2,
     {"error [Java Runtime Environment] JRE Path: \"jre\": bin\\client\\jvm.dll is 64-bit x64, run.exe is 32-bit "
      "x86: the launcher cannot load it"},
     nullptr,
     0x14C},
    {"RuntimeFolderWithNoLibraryAtAll",
     kJre + "JRE Path=jre\n" + kClasses,
     {kMainClass, {"jre/bin/client/jvm.dll", "not a library"}},
     2,
     {"error [Java Runtime Environment] JRE Path: \"jre\": bin\\client\\jvm.dll is no Windows PE library"}},
    {"RuntimeFolderWithoutTheServerVm",
     kJre + "JRE Path=jre\nJVM Type=server\n" + kClasses,
     {kMainClass, {"jre/bin/client/jvm.dll", kVm32}},
     1,
     {"warning [Java Runtime Environment] JRE Path: \"jre\" holds no bin\\server\\jvm.dll (JVM Type server)"}},
    {"RepeatsAndStrayLines",
     "Main Class=app.Main\n" + kJre + "Main Class=other.Main\nMinimum Version\n" + kClasses,
     {kMainClass},
     1,
     {"warning [] Main Class: outside any section: the launcher never reads it",
      "warning [Java Runtime Environment] Main Class: repeated (first at line 3): only the first value is read",
      "warning [Java Runtime Environment] Minimum Version: no \"=\": read as an empty value"}},
    {"BlockSuppliesTheRest",
     "[Product Information]\nUpgrade Code={X}\n[Application+]\nCmd=more\n",
     {kMainClass},
     0,
     {},
     "[Java Runtime Environment]\r\nMain Class=app.Main\r\n[Class Path]\r\nClass Path=classes\r\n"
     "[Application]\r\nCmd=first\r\n"},
    {"BlockNamesAreExact",
     "[Product Information]\nUpgrade Code={X}\n" + kClasses,
     {kMainClass},
     2,
     {"warning [Java Runtime Environment] main class: the block's names are compared exactly: did you mean Main Class?",
      "warning [Display] Splash Screen: read from the settings file alone: the embedded block cannot supply it",
      "warning [Application+] : the block has no \"+\" sections",
      "error [Java Runtime Environment] Main Class: not set"},
     "[Java Runtime Environment]\r\nmain class=app.Main\r\n[Display]\r\nSplash Screen=x.bmp\r\n[Application+]\r\n"
     "Cmd=x\r\n"},
    // A main module: Main Class and Class Path may be left out; the module
    // path's jars and folders are read for their module-info.class.
    {"MainModuleInAJarNamingItsMainClass",
     "[Java Runtime Environment]\nMain Module=com.example.app\nModule Path=mods\n",
     {{"mods/app.jar", zipOf({{"module-info.class", moduleInfo("com.example.app", "com.example.app.Main")},
                                   {"com/example/app/Main.class", "x"}})},
      {"mods/lib.jar", zipOf({{"module-info.class", moduleInfo("com.example.lib")}})}},
     0,
     {}},
    {"MainModuleFolderWithTheClassNamed",
     "[Java Runtime Environment]\nMain Module=com.example.app/com.example.app.Main\nModule Path=mods\\app;lib.jar\n",
     {{"mods/app/module-info.class", moduleInfo("com.example.app")}, {"lib.jar", zipArchive({"x.class"})}},
     0,
     {"note [Java Runtime Environment] Module Path: \"lib.jar\" has no module-info.class: an automatic module"}},
    {"ModuleFolderNamedAfterItsModule",
     "[Java Runtime Environment]\nMain Module=com.example.app\nMain Class=com.example.app.Main\nModule Path=mods\n",
     {{"mods/com.example.app/module-info.class", moduleInfo("com.example.app")}},
     0,
     {}},
    {"MainModuleNotOnTheModulePath",
     "[Java Runtime Environment]\nMain Module=com.example.app\nModule Path=mods;missing\n",
     {{"mods/other.jar", zipOf({{"module-info.class", moduleInfo("com.example.other", "a.B")}})}},
     2,
     {"warning [Java Runtime Environment] Module Path: \"missing\" not found",
      "error [Java Runtime Environment] Main Module: com.example.app is no module of the module path"}},
    {"ModuleWithoutMainClassAndNoneNamed",
     "[Java Runtime Environment]\nMain Module=com.example.app\nModule Path=mods\n",
     {{"mods/app.jar", zipOf({{"module-info.class", moduleInfo("com.example.app")}})}},
     2,
     {"error [Java Runtime Environment] Main Module: the module com.example.app names no main class, and none is set"}},
    {"DamagedDescriptorLeavesTheModuleUnknown",
     "[Java Runtime Environment]\nMain Module=com.example.app\nModule Path=mods\n",
     {{"mods/app.jar", zipOf({{"module-info.class", "\xCA\xFE\xBA\xBE"}})}},
     1,
     {"warning [Java Runtime Environment] Module Path: \"mods\\app.jar\": its module-info.class is damaged",
      "note [Java Runtime Environment] Main Module: com.example.app is in none of the module path's modules"}},
    {"OutputFilesInFoldersThatAreNot",
     kJre + kClasses + "[Application]\nOutput File=logs\\out.txt\nError File=err.txt\\e.txt\n",
     {kMainClass, {"err.txt", ""}},
     1,
     {"warning [Application] Output File: \"logs\\out.txt\": the folder \"logs\" not found: System.out is not "
      "redirected",
      "warning [Application] Error File: \"err.txt\\e.txt\": \"err.txt\" is a file, not a folder"}},
    {"OutputFilesWhoseFoldersAreThere",
     kJre + kClasses + "[Application]\nOutput File=logs\\out.txt\nError File=err.txt\n",
     {kMainClass, {"logs/", ""}},
     0,
     {}},
    {"PlusValueHiddenByThePlainValueOfTheFile",
     kJre + "Virtual Machine Parameters=-Xmx1g\n" + kClasses +
         "[Java Runtime Environment+]\nVirtual Machine Parameters=-Dmore=1\nMain Class=\n",
     {kMainClass},
     1,
     {"warning [Java Runtime Environment+] Virtual Machine Parameters: hidden by the value in [Java Runtime "
      "Environment] at line 3"}},
    // The one-file exe: first on the class path, the main class from its manifest.
    {"OneFileExe",
     "[Java Runtime Environment]\nMinimum Version=1.8\n",
     {},
     0,
     {"note [Java Runtime Environment] Main Class: not set: the launcher starts app.Main, the Main-Class of the "
      "manifest of the jar run.exe carries"},
     nullptr,
     0,
     jarWithManifest("Main-Class: app.Main\r\n", {"app/Main.class"}),
     "app.Main"},
    {"OneFileExeWhoseMainClassIsElsewhere",
     "[Java Runtime Environment]\nMain Class=app.Other\n[Class Path]\nClass Path=classes\n",
     {{"classes/app/Other.class", "x"}},
     0,
     {},
     nullptr,
     0,
     jarWithManifest("Main-Class: app.Main\r\n", {"app/Main.class"}),
     "app.Main"},
    {"OneFileExeWithoutAMainClass",
     "[Java Runtime Environment]\nMinimum Version=1.8\n",
     {},
     2,
     {"error [Java Runtime Environment] Main Class: not set, and the manifest of the jar run.exe carries names none "
      "(it has no manifest"},
     nullptr,
     0,
     zipArchive({"app/Main.class"}),
     ""},
    {"OneFileExeWhoseManifestClassIsMissing",
     "[Java Runtime Environment]\nMinimum Version=1.8\n",
     {},
     2,
     {"note [Java Runtime Environment] Main Class: not set: the launcher starts app.Gone",
      "error [Java Runtime Environment] Main Class: app.Gone (app/Gone.class) is in no folder or jar"},
     nullptr,
     0,
     jarWithManifest("Main-Class: app.Gone\r\n", {"app/Main.class"}),
     "app.Gone"},
    // Without "Main Class" the launcher reads the class path's first jar's manifest.
    {"MainClassFromTheFirstJarsManifest",
     "[Java Runtime Environment]\n[Class Path]\nClass Path=classes;lib\\app.jar;lib\\other.jar\n",
     {{"classes/", ""},
      {"lib/app.jar", jarWithManifest("Manifest-Version: 1.0\nmain-class: app.Main \n", {"app/Main.class"})},
      {"lib/other.jar", zipArchive({})}},
     0,
     {"note [Java Runtime Environment] Main Class: not set: the launcher starts app.Main, the Main-Class of the "
      "manifest of \"lib\\app.jar\""}},
    {"FirstJarNamesNoMainClass",
     "[Java Runtime Environment]\n[Class Path]\nClass Path=lib\\app.jar\n",
     {{"lib/app.jar", jarWithManifest("Manifest-Version: 1.0\n\nMain-Class: app.Main\n", {"app/Main.class"})}},
     2,
     {"error [Java Runtime Environment] Main Class: not set, and the manifest of \"lib\\app.jar\" names none (its "
      "manifest names no Main-Class)"}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SettingsCheck : public testing::TestWithParam<Case> {};

TEST_P(SettingsCheck, ReportsWhatTheLauncherWouldDoOtherwise) {
    const Case& c = GetParam();
    AppFolder folder;
    for (const File& f : c.files) folder.write(f.path, f.content);
    CheckSubject subject;
    subject.settingsName = "run.ini";
    subject.settingsText = c.ini;
    if (c.block) {
        subject.hasBlock = true;
        subject.blockName = "run.exe (embedded block)";
        subject.blockText = c.block;
    }
    subject.exeMachine = c.exeMachine;
    if (c.exeMachine || !c.carriedJar.empty()) subject.exeName = "run.exe";
    if (!c.carriedJar.empty()) {
        // As a jar appended after an image: offsets not made positions.
        folder.write("run.exe", std::string("MZ") + std::string(510, '\0') + c.carriedJar);
        subject.carriesJar = true;
        subject.jarMainClass = c.jarMainClass;
        subject.noJarMainClass = *c.jarMainClass ? "" : "it has no manifest (META-INF/MANIFEST.MF)";
    }
    FolderFiles files(folder.path().string());
    std::vector<Finding> findings = checkSettings(subject, files);

    std::string all;
    std::size_t serious = 0;
    for (const Finding& f : findings) {
        all += render(f) + "\n";
        if (f.severity != Severity::Note) ++serious;
    }
    std::size_t expectedSerious = 0;
    for (const std::string& e : c.expected) {
        if (e.compare(0, 5, "note ") != 0) ++expectedSerious;
        std::size_t matches = 0;
        for (const Finding& f : findings) matches += render(f).find(e) != std::string::npos;
        EXPECT_EQ(matches, 1u) << "expected once: " << e << "\nfindings:\n" << all;
    }
    EXPECT_EQ(serious, expectedSerious) << all;
    EXPECT_EQ(exitCodeFor(findings), c.exitCode) << all;
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsCheck, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Where a finding points: the line of the value the launcher takes, also
// in a "+" section, and the block when the value comes from there.
TEST(SettingsCheckLocation, NamesTheFileAndLineOfTheValueTaken) {
    AppFolder folder;
    folder.write("classes/app/Main.class", "x");
    CheckSubject subject;
    subject.settingsName = "run.ini";
    subject.settingsText =
        "[Java Runtime Environment]\nMain Class=app.Main\n\n[Application+]\nSingle Instance=on\n"
        "Failure Check=maybe\n[Class Path]\nClass Path=classes\n";
    subject.hasBlock = true;
    subject.blockName = "run.exe (embedded block)";
    subject.blockText = "[Java Runtime Environment]\r\nJVM Type=fast\r\n";
    FolderFiles files(folder.path().string());
    std::vector<Finding> findings = checkSettings(subject, files);
    struct Where {
        std::string key, file;
        std::size_t line;
    };
    for (const Where& w : {Where{"Single Instance", "run.ini", 5}, Where{"Failure Check", "run.ini", 6},
                           Where{"JVM Type", "run.exe (embedded block)", 0}}) {
        auto it = std::find_if(findings.begin(), findings.end(), [&](const Finding& f) { return f.key == w.key; });
        ASSERT_NE(it, findings.end()) << w.key;
        EXPECT_EQ(it->file, w.file) << w.key;
        EXPECT_EQ(it->line, w.line) << w.key;
    }
}

TEST(NearestName, TakesLikelyMisspellingsOnly) {
    const std::vector<std::string> keys = {"Main Class", "Minimum Version", "Maximum Version", "JRE Path"};
    struct Row {
        const char* written;
        const char* nearest;
    } rows[] = {{"MainClass", "Main Class"},
                {"main_class", "Main Class"},
                {"Minimum Vresion", "Minimum Version"},
                {"MaxVersion", "Maximum Version"},
                {"JREPath", "JRE Path"},
                {"Colour", ""},
                {"Minimum", "Minimum Version"},
                {"Path", ""}};
    for (const Row& r : rows) EXPECT_EQ(nearestName(r.written, keys), r.nearest) << r.written;
}

}  // namespace
