#include "vmhost/vm_options.h"

#include <windows.h>

#include "base/environment_variable.h"
#include "base/exe_folder.h"
#include "launcher/launcher.h"
#include "base/messages.h"
#include "base/system_code_page.h"
#include "base/trace.h"
#include "base/win32/text_buffer.h"
#include "resources/resource_ids.h"
#include "settings/embedded_settings_block.h"
#include "settings/profile_reader.h"
#include "settings/settings_keys.h"
#include "settings/settings_location.h"
#include "settings/settings_store.h"
#include "vmhost/application_settings.h"
#include "vmhost/class_path.h"
#include "vmhost/environment_expansion.h"

namespace {

MemoryStatus systemMemoryStatus() {
    MemoryStatus status;
    MEMORYSTATUSEX extended = {};
    extended.dwLength = sizeof(extended);
    if (GlobalMemoryStatusEx(&extended)) {
        status.totalPhysical = extended.ullTotalPhys;
        status.availableVirtual = extended.ullAvailVirtual;
        return status;
    }
    MEMORYSTATUS basic = {};
    basic.dwLength = sizeof(basic);
    GlobalMemoryStatus(&basic);
    status.totalPhysical = basic.dwTotalPhys;
    status.availableVirtual = basic.dwAvailVirtual;
    return status;
}

// Whether two file names (already expanded) name the same file: compared
// as full paths against the current directory, without regard to case.
bool sameFile(const std::string& a, const std::string& b) {
    std::string full[2];
    const std::string* names[2] = {&a, &b};
    for (int k = 0; k < 2; ++k) {
        const char* name = names[k]->c_str();
        if (!readGrowingText([&](char* buffer, DWORD size) { return GetFullPathNameA(name, size, buffer, nullptr); },
                             full[k]))
            full[k] = *names[k];
    }
    return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, full[0].c_str(), -1,
                          full[1].c_str(), -1) == CSTR_EQUAL;
}

const char kHidden[] = "set (embedded block)";

}  // namespace

void prepareEnvironment(Launcher& launcher) {
    const CodePage& cp = systemCodePage();
    // Set first: every value expanded from here on may refer to them.
    SetEnvironmentVariableA("KESTO_JVM_PATH", launcher.vmLibraryPath.c_str());
    SetEnvironmentVariableA("KESTO_JVM_HOME", runtimeHome(cp, launcher.vmLibraryPath).c_str());

    // Relative folders are the exe's: the reference is expanded with the rest,
    // so the folder's own text is never expanded a second time.
    const std::string exeFolder = launcher.exeFolder.empty() ? std::string() : "%KESTO_EXE_DIR%";
    if (!launcher.libraryPath.empty()) {
        std::string modulePath;
        getModulePath(launcher, modulePath);
        std::string libraryPath =
            nativeLibraryPathText(cp, resolvePathList(cp, launcher.libraryPath, exeFolder, expandEnvironment),
                                  modulePath, launcher.vmLibraryPath);
        launcher.vmOptions.insert(launcher.vmOptions.begin(), "-Djava.library.path=" + expandEnvironment(libraryPath));
    }

    // The runtime's bin folder must be on the "Path" before the VM library is
    // loaded, so that the libraries it depends on are found.
    std::string systemPath = resolvePathList(cp, launcher.systemPath, exeFolder, expandEnvironment);
    std::string path = expandEnvironment(newPathText(cp, systemPath, runtimeBinFolder(cp, launcher.vmLibraryPath)));
    if (path.size() < kSystemTextLimit) {
        SetEnvironmentVariableA("Path", path.c_str());
    } else {
        // The environment cannot hold it (setting it crashes some systems):
        // say so and keep the "Path" as it was.
        reportErrorFormatted(launcher, loadString(IDS_WINDOWS_EXCEPTION),
                             {"the new \"Path\" is longer than the system allows",
                              static_cast<unsigned long>(ERROR_FILENAME_EXCED_RANGE)});
    }
    if (tracing()) {
        for (const char* name : {"KESTO_JVM_PATH", "KESTO_JVM_HOME", "Path"}) {
            const bool hidden = launcher.systemPathEmbedded && name[0] == 'P';
            trace("environment", {name, "=", hidden ? kHidden : environmentVariable(name)});
        }
    }
}

bool assembleVmOptions(Launcher& launcher) {
    const CodePage& cp = systemCodePage();
    std::string settingsPath;
    if (!settingsFilePath(launcher, settingsPath)) return false;
    SettingsStore store(systemProfileReader(), cp, settingsPath, loadEmbeddedSettingsText(launcher.upgradeCode));

    // Which options the trace keeps to itself: those made from values of
    // the embedded block (the library path option is already in the list).
    std::vector<bool> hidden(launcher.vmOptions.size(), launcher.libraryPathEmbedded);
    bool classPathEmbedded = false;
    std::string classPath = store.lookup(kClassPath, kClassPath, classPathEmbedded);
    if (classPath.empty() && !launcher.carriesJar) {
        reportError(launcher, loadString(IDS_NO_CLASS_PATH));
        return false;
    }

    // Wildcards after the expansion, and the result not expanded again: a
    // jar's name is used as it is found.
    // Relative entries are the exe's, also the wildcard folders.
    if (!classPath.empty()) {
        std::string entries = resolvePathList(cp, expandEnvironment(classPath), launcher.exeFolder, pathAsWritten);
        classPath = expandClassPathWildcards(cp, entries, systemFolderReader());
    }
    std::string modulePath;
    if (launcher.carriesJar && getModulePath(launcher, modulePath))
        classPath = classPath.empty() ? modulePath : modulePath + ";" + classPath;
    if (launcher.mainClass.empty()) {
        launcher.mainClassJar = launcher.carriesJar ? modulePath : firstJarEntry(cp, classPath);
        if (launcher.mainClassJar.empty()) {
            reportError(launcher, loadString(IDS_NO_MAIN_CLASS));
            return false;
        }
        if (tracing()) {
            bool fromBlock = classPathEmbedded && !launcher.carriesJar;
            trace("main class", {"from the manifest of ", fromBlock ? kHidden : launcher.mainClassJar.c_str()});
        }
    }
    launcher.vmOptions.push_back("-Djava.class.path=" + classPath);
    hidden.push_back(classPathEmbedded);
    bool parametersEmbedded = false;
    std::vector<std::string> parameters =
        splitVmParameters(cp, store.lookup(kJavaRuntimeEnvironment, kVmParameters, parametersEmbedded));
    if (!parameters.empty()) {
        MemoryStatus memory = systemMemoryStatus();
        // Expanded only after the rewriting: a memory option must be
        // written out literally to be recognised.
        for (const std::string& piece : parameters) {
            launcher.vmOptions.push_back(
                expandEnvironment(processVmParameter(cp, piece, memory, launcher.mainThreadStackSize)));
            hidden.push_back(parametersEmbedded);
        }
    }

    bool outputEmbedded = false, errorEmbedded = false;
    launcher.outputFile = store.lookup(kApplication, kOutputFile, outputEmbedded);
    launcher.errorFile = store.lookup(kApplication, kErrorFile, errorEmbedded);
    resolveRedirectionFiles(launcher.outputFile, launcher.errorFile, launcher.exeFolder, expandEnvironment, sameFile);

    bool cmdEmbedded = false;
    launcher.extraArguments = store.lookup(kApplication, kCmd, cmdEmbedded);
    expandCmdArguments(cp, launcher.extraArguments, expandEnvironment, expandEnvironmentWide, launcher.arguments,
                       launcher.wideArguments);
    if (tracing()) {
        for (std::size_t i = 0; i < launcher.vmOptions.size(); ++i)
            trace("VM option", i < hidden.size() && hidden[i] ? kHidden : launcher.vmOptions[i]);
        if (launcher.mainThreadStackSize)
            trace("VM options", {"Java main thread stack ", traceNumber(launcher.mainThreadStackSize), " bytes"});
        if (!launcher.outputFile.empty())
            trace("redirection", {"System.out to ", outputEmbedded ? kHidden : launcher.outputFile});
        if (!launcher.errorFile.empty())
            trace("redirection", {"System.err to ", errorEmbedded ? kHidden : launcher.errorFile});
        if (!launcher.extraArguments.empty())
            trace("arguments", {"with Cmd ", cmdEmbedded ? kHidden : traceList(launcher.arguments)});
    }
    return true;
}
