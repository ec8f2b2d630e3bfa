#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <regex>

#include "launcher/launcher.h"
#include "base/environment_variable.h"
#include "support/process.h"
#include "support/ui_automation.h"
#include "vmhost/vm_options.h"

namespace {

const std::string kJvm = "C:\\Java\\jre\\bin\\client\\jvm.dll";

// Puts the variables this test touches back as they were.
class SavedEnvironment {
public:
    SavedEnvironment() {
        for (const char* name : kNames) saved_.push_back({name, environmentVariable(name), isSet(name)});
    }
    ~SavedEnvironment() {
        for (const Saved& s : saved_) SetEnvironmentVariableA(s.name, s.wasSet ? s.value.c_str() : nullptr);
    }

private:
    static bool isSet(const char* name) { return GetEnvironmentVariableA(name, nullptr, 0) != 0; }
    static constexpr const char* kNames[] = {"Path", "KESTO_JVM_PATH", "KESTO_JVM_HOME", "VMOPT_TEST_LONG"};
    struct Saved {
        const char* name;
        std::string value;
        bool wasSet;
    };
    std::vector<Saved> saved_;
};

std::string moduleFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path, n);
    return text.substr(0, text.rfind('\\') + 1);
}

TEST(ExpandEnvironment, ReplacesKnownReferencesAndKeepsUnknownOnes) {
    SavedEnvironment saved;
    SetEnvironmentVariableA("KESTO_JVM_HOME", "C:\\Java\\jre");
    EXPECT_EQ(expandEnvironment("%KESTO_JVM_HOME%\\lib\\app.jar"), "C:\\Java\\jre\\lib\\app.jar");
    EXPECT_EQ(expandEnvironment("-Dx=%VMOPT_NO_SUCH_VARIABLE%"), "-Dx=%VMOPT_NO_SUCH_VARIABLE%");
    EXPECT_EQ(expandEnvironment("50%"), "50%");
    EXPECT_EQ(expandEnvironment(""), "");
    // Longer than any first guess at a buffer.
    const std::string longValue(20000, 'v');
    SetEnvironmentVariableA("VMOPT_TEST_LONG", longValue.c_str());
    EXPECT_EQ(expandEnvironment("<%VMOPT_TEST_LONG%>"), "<" + longValue + ">");
}

// The environment step as the launcher takes it for this test program.
void prepare(Launcher& launcher) {
    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    launcher.settings.modulePath.assign(module, length);
    prepareEnvironment(launcher.vm, launcher.settings, launcher.vmLibraryPath, launcher.reporter);
}

TEST(PrepareEnvironment, SetsTheRuntimeVariablesTheLibraryPathAndPath) {
    SavedEnvironment saved;
    const std::string oldPath = environmentVariable("Path");
    ASSERT_FALSE(oldPath.empty());

    Launcher launcher;
    launcher.vmLibraryPath = kJvm;
    launcher.settings.libraryPath.value = "native";
    launcher.vm.vmOptions = {"-Dkept=1"};
    prepare(launcher);
    EXPECT_EQ(environmentVariable("KESTO_JVM_PATH"), kJvm);
    EXPECT_EQ(environmentVariable("KESTO_JVM_HOME"), "C:\\Java\\jre");
    // The library path sees the "Path" from before this step.
    EXPECT_EQ(launcher.vm.vmOptions, (std::vector<std::string>{"-Djava.library.path=native;" + moduleFolder() + ";.;" +
                                                                oldPath + ";C:\\Java\\jre\\lib",
                                                            "-Dkept=1"}));
    EXPECT_EQ(environmentVariable("Path"), oldPath + ";C:\\Java\\jre\\bin");
}

TEST(PrepareEnvironment, SystemPathGoesFirstAndMayUseTheRuntimeVariables) {
    SavedEnvironment saved;
    const std::string oldPath = environmentVariable("Path");
    const struct {
        std::string systemPath;
        std::string expectedHead;
    } cases[] = {
        {"C:\\tools", "C:\\tools;"},
        {"C:\\tools;", "C:\\tools;"},
        {"%KESTO_JVM_HOME%\\extra", "D:\\rt\\extra;"},
    };
    for (const auto& c : cases) {
        SetEnvironmentVariableA("Path", oldPath.c_str());
        Launcher launcher;
        launcher.vmLibraryPath = "D:\\rt\\bin\\server\\jvm.dll";
        launcher.settings.systemPath.value = c.systemPath;
        prepare(launcher);
        EXPECT_EQ(environmentVariable("Path"), c.expectedHead + oldPath + ";D:\\rt\\bin") << c.systemPath;
        EXPECT_TRUE(launcher.vm.vmOptions.empty()) << "no library path configured";
    }
}

// The options as the dump program records them, from a settings file
// beside a copy of it.
class AssembleVmOptions : public ::testing::Test {
protected:
    TempFolder folder;
    std::string exe = folder.copy(buildFile("vmoptions_dump.exe"), "app.exe");
    std::string dump = folder.file("dump.txt");

    void writeSettings(const std::string& text) { folder.write("app.ini", text); }

    std::map<std::string, std::string> environment(bool withRuntime) const {
        std::map<std::string, std::string> env{{"VMDUMP_FILE", dump}};
        if (withRuntime) {
            env["VMDUMP_JVM_PATH"] = kJvm;
            env["VMDUMP_LIBRARY_PATH"] = "native";
        }
        return env;
    }
};

std::string halfOfPhysicalMemory() {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    EXPECT_TRUE(GlobalMemoryStatusEx(&status));
    return std::to_string(static_cast<unsigned long long>(static_cast<double>(status.ullTotalPhys / 1024) * 0.5));
}

TEST_F(AssembleVmOptions, OptionsInOrderExpandedAfterProcessing) {
    writeSettings(
        "[Class Path]\r\n"
        "Class Path=%KESTO_JVM_HOME%\\lib\\app.jar;C:\\x\r\n"
        "[Java Runtime Environment]\r\n"
        "Virtual Machine Parameters=-Xms64m  -Dmsg=\"hello world\" -Xss512k -Dhome=%KESTO_JVM_HOME% "
        "-Xmx50P -Dq=%VMOPT_NO_SUCH_VARIABLE%\r\n"
        "[Application]\r\n"
        "Output File=%KESTO_JVM_HOME%\\out.txt\r\n"
        "Cmd=-debug \"two words\" %KESTO_JVM_HOME%\r\n");
    const std::string commandLine = "\"" + exe + "\" one -nosplash";
    EXPECT_EQ(runToEnd(exe, commandLine, environment(true)), 0u);
    EXPECT_EQ(readFile(dump),
              "assembled\n"
              "option=[-Djava.library.path=native;" +
                  folder.path() + "\\;.;" + environmentVariable("Path") +
                  ";C:\\Java\\jre\\lib]\n"
                  "option=[-Djava.class.path=C:\\Java\\jre\\lib\\app.jar;C:\\x]\n"
                  "option=[-Xms64m]\n"
                  "option=[-Dmsg=hello world]\n"
                  "option=[-Xss512k]\n"
                  "option=[-Dhome=C:\\Java\\jre]\n"
                  "option=[-Xmx" +
                  halfOfPhysicalMemory() +
                  "K]\n"
                  "option=[-Dq=%VMOPT_NO_SUCH_VARIABLE%]\n"
                  "argument=[one]\n"
                  "argument=[-nosplash]\n"
                  "argument=[-debug]\n"
                  "argument=[two words]\n"
                  "argument=[C:\\Java\\jre]\n"
                  "output=[C:\\Java\\jre\\out.txt]\n"
                  "error=[]\n"
                  "cmd=[-debug \"two words\" C:\\Java\\jre]\n"
                  "stack=524288\n");
}

TEST_F(AssembleVmOptions, ClassPathFirstWithoutLibraryPathAndLayeredValues) {
    // The "+" sections extend: the Cmd value then begins with a blank, whose
    // empty first piece is not an argument.
    writeSettings(
        "[Class Path]\r\n"
        "Class Path=app.jar\r\n"
        "[Java Runtime Environment+]\r\n"
        "Virtual Machine Parameters=-Xss1m\r\n"
        "[Application]\r\n"
        "Error File=err.txt\r\n"
        "[Application+]\r\n"
        "Cmd=extra\r\n");
    EXPECT_EQ(runToEnd(exe, "\"" + exe + "\"", environment(false)), 0u);
    EXPECT_EQ(readFile(dump),
              "assembled\n"
              "option=[-Djava.class.path=app.jar]\n"
              "option=[-Xss1m]\n"
              "argument=[extra]\n"
              "output=[]\n"
              "error=[err.txt]\n"
              "cmd=[ extra]\n"
              "stack=1048576\n");
}

TEST_F(AssembleVmOptions, EmptyClassPathIsReportedAndNothingIsAssembled) {
    writeSettings(
        "[Class Path]\r\n"
        "Class Path=\r\n"
        "[Java Runtime Environment]\r\n"
        "Main Class=app.Main\r\n"
        "Virtual Machine Parameters=-Xss1m\r\n"
        "[Application]\r\n"
        "Output File=out.txt\r\n"
        "Cmd=extra\r\n");
    ChildProcess child;
    ASSERT_TRUE(child.start(exe, "\"" + exe + "\" one", environment(true)));
    HWND box = waitForDialog(child.id(), 10000);
    ASSERT_NE(box, nullptr) << "no message box appeared";
    DialogView view = inspectDialog(box);
    EXPECT_EQ(view.text, "Java Class Path was not specified in INI file.");
    EXPECT_EQ(view.caption, "Error");
    pressButton(box, IDOK);
    ASSERT_TRUE(child.wait(10000));
    EXPECT_EQ(child.exitCode(), 1u);
    const std::string result = readFile(dump);
    EXPECT_EQ(result.rfind("failed\noption=[-Djava.library.path=", 0), 0u) << result;
    EXPECT_EQ(result.substr(result.find("]\n") + 2),
              "argument=[one]\n"
              "output=[]\n"
              "error=[]\n"
              "cmd=[]\n"
              "stack=0\n");
}

struct ModuleOptionsCase {
    const char* name;
    std::string settings;  // [Java Runtime Environment] and [Class Path] lines
    std::string options;   // after the library path
};

class ModuleOptions : public AssembleVmOptions, public testing::WithParamInterface<ModuleOptionsCase> {};

// The module path (references expanded; this program has no exe folder to
// resolve relative entries from, as for the class path) and the
// root module come after the class path, before the VM parameters; a start
// from a module needs no class path.
TEST_P(ModuleOptions, FollowTheClassPath) {
    writeSettings(GetParam().settings);
    EXPECT_EQ(runToEnd(exe, "\"" + exe + "\"", environment(true)), 0u);
    const std::string result = readFile(dump);
    ASSERT_EQ(result.rfind("assembled\noption=[-Djava.library.path=", 0), 0u) << result;
    const std::size_t options = result.find("]\n") + 2;
    const std::string& expected = GetParam().options;
    EXPECT_EQ(result.substr(options, result.find("argument=") == std::string::npos ? result.find("output=") - options
                                                                                   : result.find("argument=") - options),
              expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleOptions,
    testing::Values(
        ModuleOptionsCase{"ModuleAlone",
                          "[Java Runtime Environment]\r\nMain Module=kesto.app\r\n"
                          "Module Path=mods;%KESTO_JVM_HOME%\\jmods\r\nVirtual Machine Parameters=-Xss1m\r\n",
                          "option=[--module-path=mods;C:\\Java\\jre\\jmods]\noption=[-Djdk.module.main=kesto.app]\n"
                              "option=[-Xss1m]\n"},
        ModuleOptionsCase{"WithClassPathAndClass",
                          "[Java Runtime Environment]\r\nMain Module=kesto.app/kesto.app.Main\r\n"
                          "Module Path=C:\\mods\r\n[Class Path]\r\nClass Path=lib\\old.jar\r\n",
                          "option=[-Djava.class.path=lib\\old.jar]\noption=[--module-path=C:\\mods]\n"
                          "option=[-Djdk.module.main=kesto.app]\n"},
        ModuleOptionsCase{"NoModulePath", "[Java Runtime Environment]\r\nMain Module=kesto.app\r\n",
                          "option=[-Djdk.module.main=kesto.app]\n"}),
    [](const testing::TestParamInfo<ModuleOptionsCase>& info) { return std::string(info.param.name); });

// "Class Data Sharing=auto": the archive's options right after the class
// path, by the version in the runtime's release file, in a folder named as
// the per-user file under LOCALAPPDATA; nothing where the runtime or the
// application's own parameters rule it out.
std::string escaped(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (std::string("\\.+-|()[]{}^$*?").find(ch) != std::string::npos) out += '\\';
        out += ch;
    }
    return out;
}

TEST_F(AssembleVmOptions, ClassDataSharingByTheRuntimesVersion) {
    const std::string local = folder.makeFolder("local");
    const std::string archives = local + "\\Demo\\PC-7\\app\\";
    const std::string jvm = folder.write("rt\\bin\\server\\jvm.dll", "");
    const std::string cds = "-Xshare:auto|-XX:+VerifySharedSpaces|-Xlog:cds=off|";
    const struct {
        const char* what;
        const char* key;
        const char* release;
        bool baseArchive;
        const char* parameters;
        std::string options;  // between the class path and the parameters; "<" stands for the archive's stem
    } cases[] = {
        {"Java 17", "auto", "JAVA_VERSION=\"17.0.2\"", true, "-Xmx64m", cds + "-XX:ArchiveClassesAtExit=<.#.tmp|"},
        {"Java 21", "auto", "IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"21.0.1\"", true, "-Xmx64m",
         cds + "-XX:+AutoCreateSharedArchive|-XX:SharedArchiveFile=<.#.tmp|"},
        {"no key", "", "JAVA_VERSION=\"17.0.2\"", true, "-Xmx64m", ""},
        {"another value", "Auto", "JAVA_VERSION=\"17.0.2\"", true, "-Xmx64m", ""},
        {"Java 11", "auto", "JAVA_VERSION=\"11.0.2\"", true, "-Xmx64m", ""},
        {"no version", "auto", "", true, "-Xmx64m", ""},
        {"no archive of the runtime", "auto", "JAVA_VERSION=\"17.0.2\"", false, "-Xmx64m", ""},
        {"sharing off in the parameters", "auto", "JAVA_VERSION=\"17.0.2\"", true, "-Xshare:off", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("rt\\release", c.release);
        const std::string base = folder.file("rt\\bin\\server\\classes.jsa");
        if (c.baseArchive) folder.write("rt\\bin\\server\\classes.jsa", "");
        else DeleteFileA(base.c_str());
        writeSettings(std::string("[Product Information]\r\nProduct Name=Demo\r\nProduct Code=PC-7\r\n"
                                  "[Class Path]\r\nClass Path=app.jar\r\n"
                                  "[Java Runtime Environment]\r\nClass Data Sharing=") +
                      c.key + "\r\nVirtual Machine Parameters=" + c.parameters + "\r\n");
        std::map<std::string, std::string> env{{"VMDUMP_FILE", dump}, {"VMDUMP_JVM_PATH", jvm}, {"LOCALAPPDATA", local}};
        ASSERT_EQ(runToEnd(exe, "\"" + exe + "\"", env), 0u);
        const std::string result = readFile(dump);
        const std::string head = "option=[-Djava.class.path=app.jar]\n";
        const std::string tail = std::string("option=[") + c.parameters + "]\n";
        const std::size_t from = result.find(head), to = result.find(tail);
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << result;
        std::string options;
        for (std::size_t at = from + head.size(); at < to;) {
            const std::size_t end = result.find("]\n", at);
            options += result.substr(at + 8, end - at - 8) + "|";
            at = end + 2;
        }
        // "<": the folder, the version, 8 hex digits; "#": the process id.
        const std::string release = c.release;
        const std::size_t v = release.find("VERSION=\"");
        const std::string version = v == std::string::npos ? "" : release.substr(v + 9, release.find('"', v + 9) - v - 9);
        std::string pattern;
        for (char ch : c.options) {
            if (ch == '<') pattern += escaped(archives + version) + "-[0-9a-f]{8}";
            else if (ch == '#') pattern += "[0-9]+";
            else pattern += escaped(std::string(1, ch));
        }
        EXPECT_TRUE(std::regex_match(options, std::regex(pattern))) << options;
        EXPECT_EQ(GetFileAttributesA(archives.c_str()) != INVALID_FILE_ATTRIBUTES, !c.options.empty())
            << "the folder is made only when an archive is kept";
        RemoveDirectoryA(archives.c_str());
    }
}

// At the VM's end, on the real file system: what the VM wrote becomes the
// archive, the folder's other files go, one in use by another start stays.
TEST(ClassDataSharingFiles, TheWrittenFileBecomesTheArchiveAndTheOthersGo) {
    TempFolder folder;
    const std::string archives = folder.makeFolder("app") + "\\";
    ArchivePlan plan{archives, archives + "17.0.2-0badcafe.jsa", archives + "17.0.2-0badcafe.42.tmp"};
    folder.write("app\\17.0.2-0badcafe.42.tmp", "new");
    folder.write("app\\17.0.2-0badcafe.jsa", "stale");
    folder.write("app\\17.0.1-12345678.jsa", "older");
    const std::string inUse = folder.write("app\\17.0.2-0badcafe.43.tmp", "being written");
    folder.write("app.ini", "[x]");
    HANDLE open = CreateFileA(inUse.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    finishClassDataSharing(plan);
    CloseHandle(open);
    std::vector<std::string> left;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((archives + "*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) left.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"17.0.2-0badcafe.43.tmp", "17.0.2-0badcafe.jsa"}));
    EXPECT_EQ(readFile(plan.archive), "new");
    EXPECT_EQ(readFile(folder.file("app.ini")), "[x]");
    EXPECT_TRUE(plan.written.empty());
}

}  // namespace
