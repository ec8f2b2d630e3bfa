#include "vmhost/vm_options.h"

#include <windows.h>

#include "base/environment_variable.h"
#include "base/exe_folder.h"
#include "base/messages.h"
#include "base/system_code_page.h"
#include "base/trace.h"
#include "base/win32/text_buffer.h"
#include "resources/resource_ids.h"
#include "vmhost/application_settings.h"
#include "vmhost/class_path.h"
#include "settings/start_settings.h"
#include "vmhost/environment_expansion.h"
#include "vmhost/environment_section.h"
#include "vmhost/vm_host.h"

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

void prepareEnvironment(VmHost& vm, const StartSettings& settings, const std::string& vmLibraryPath,
                        const Reporter& reporter) {
    const CodePage& cp = systemCodePage();
    // Set first: every value expanded from here on may refer to them.
    SetEnvironmentVariableA("KESTO_JVM_PATH", vmLibraryPath.c_str());
    SetEnvironmentVariableA("KESTO_JVM_HOME", runtimeHome(cp, vmLibraryPath).c_str());
    // After the launcher's own, before anything is expanded with them.
    applyEnvironmentSection(settings.environment);

    // Relative folders are the exe's: the reference is expanded with the rest,
    // so the folder's own text is never expanded a second time.
    const std::string& folder = settings.exeFolder;
    const PathProbe& probe = systemPathProbe();
    const std::string exeFolder = "%KESTO_EXE_DIR%";
    if (!settings.libraryPath.value.empty()) {
        std::string libraryPath =
            nativeLibraryPathText(cp,
                                  resolvePathList(cp, settings.libraryPath.value, exeFolder, folder, expandEnvironment,
                                                  probe, settings.libraryPath.embedded),
                                  settings.modulePath, vmLibraryPath);
        vm.vmOptions.insert(vm.vmOptions.begin(), "-Djava.library.path=" + expandEnvironment(libraryPath));
    }

    // The runtime's bin folder must be on the "Path" before the VM library is
    // loaded, so that the libraries it depends on are found.
    std::string systemPath = resolvePathList(cp, settings.systemPath.value, exeFolder, folder, expandEnvironment, probe,
                                             settings.systemPath.embedded);
    std::string path = expandEnvironment(newPathText(cp, systemPath, runtimeBinFolder(cp, vmLibraryPath)));
    if (path.size() < kSystemTextLimit) {
        SetEnvironmentVariableA("Path", path.c_str());
    } else {
        // The environment cannot hold it (setting it crashes some systems):
        // say so and keep the "Path" as it was.
        reportErrorFormatted(reporter, loadString(IDS_WINDOWS_EXCEPTION),
                             {"the new \"Path\" is longer than the system allows",
                              static_cast<unsigned long>(ERROR_FILENAME_EXCED_RANGE)});
    }
    if (tracing()) {
        for (const char* name : {"KESTO_JVM_PATH", "KESTO_JVM_HOME", "Path"}) {
            const bool hidden = settings.systemPath.embedded && name[0] == 'P';
            trace("environment", {name, "=", hidden ? kHidden : environmentVariable(name)});
        }
    }
}

bool assembleVmOptions(VmHost& vm, const StartSettings& settings, const std::string& vmLibraryPath, Arguments& arguments,
                       const Reporter& reporter) {
    const CodePage& cp = systemCodePage();
    // Which options the trace keeps to itself: those made from values of
    // the embedded block (the library path option is already in the list),
    // one character an option: a string is already in the exe, a bit vector
    // would bring its own code.
    auto flag = [](bool embedded) { return embedded ? 'h' : '-'; };
    std::string hidden(vm.vmOptions.size(), flag(settings.libraryPath.embedded));
    std::string classPath = settings.classPath.value;
    const bool modular = !settings.mainModule.value.empty();
    if (classPath.empty() && !settings.carriesJar && !modular) {
        reportError(reporter, loadString(IDS_NO_CLASS_PATH));
        return false;
    }

    // Wildcards after the expansion, and the result not expanded again: a
    // jar's name is used as it is found.
    // Relative entries are the exe's when there, also the wildcard folders
    // (a search for "lib\*" finds the folder's "." entry).
    if (!classPath.empty()) {
        std::string entries = resolvePathList(cp, expandEnvironment(classPath), settings.exeFolder, settings.exeFolder,
                                              pathAsWritten, systemPathProbe(), settings.classPath.embedded);
        classPath = expandClassPathWildcards(cp, entries, systemFolderReader());
    }
    const std::string& modulePath = settings.modulePath;
    if (settings.carriesJar) classPath = classPath.empty() ? modulePath : modulePath + ";" + classPath;
    vm.mainClass = settings.mainClass;
    vm.mainModule = settings.mainModule.value;
    if (vm.mainClass.empty() && !modular) {
        vm.mainClassJar = settings.carriesJar ? modulePath : firstJarEntry(cp, classPath);
        if (vm.mainClassJar.empty()) {
            reportError(reporter, loadString(IDS_NO_MAIN_CLASS));
            return false;
        }
        if (tracing()) {
            bool fromBlock = settings.classPath.embedded && !settings.carriesJar;
            trace("main class", {"from the manifest of ", fromBlock ? kHidden : vm.mainClassJar.c_str()});
        }
    }
    // A module start without a class path leaves the unnamed module's to the VM.
    if (!classPath.empty() || !modular) {
        vm.vmOptions.push_back("-Djava.class.path=" + classPath);
        hidden += flag(settings.classPath.embedded);
    }
    if (modular) {
        // What the Java launcher makes of "-p mods -m module": the module is
        // resolved as the root only through the property.
        if (const std::string& list = settings.javaModulePath.value; !list.empty()) {
            vm.vmOptions.push_back("--module-path=" +
                                   resolvePathList(cp, expandEnvironment(list), settings.exeFolder, settings.exeFolder,
                                                   pathAsWritten, systemPathProbe(), settings.javaModulePath.embedded));
            hidden += flag(settings.javaModulePath.embedded);
        }
        vm.vmOptions.push_back("-Djdk.module.main=" + vm.mainModule);
        hidden += flag(settings.mainModule.embedded);
    }
    if (settings.classDataSharing) {
        addClassDataSharing(vm, settings, vmLibraryPath, classPath);
        while (hidden.size() < vm.vmOptions.size()) hidden += '-';
    }
    // The user's own after the application's: the later of two options wins.
    const SettingText parameterTexts[] = {settings.vmParameters, {settings.userVmParameters, false}};
    for (const SettingText& text : parameterTexts) {
        std::vector<std::string> parameters = splitVmParameters(cp, text.value);
        if (parameters.empty()) continue;
        MemoryStatus memory = systemMemoryStatus();
        // Expanded only after the rewriting: a memory option must be
        // written out literally to be recognised.
        for (const std::string& piece : parameters) {
            vm.vmOptions.push_back(expandEnvironment(processVmParameter(cp, piece, memory, vm.mainThreadStackSize)));
            hidden += flag(text.embedded);
        }
    }

    vm.outputFile = settings.outputFile.value;
    vm.errorFile = settings.errorFile.value;
    resolveRedirectionFiles(cp, vm.outputFile, vm.errorFile, settings.exeFolder, expandEnvironment, sameFile,
                            systemPathProbe(), settings.outputFile.embedded, settings.errorFile.embedded);

    std::string extraArguments = settings.cmd.value;
    expandCmdArguments(cp, extraArguments, expandEnvironment, expandEnvironmentWide, arguments.ansi, arguments.wide);
    if (tracing()) {
        for (std::size_t i = 0; i < vm.vmOptions.size(); ++i)
            trace("VM option", i < hidden.size() && hidden[i] == 'h' ? kHidden : vm.vmOptions[i]);
        if (vm.mainThreadStackSize)
            trace("VM options", {"Java main thread stack ", traceNumber(vm.mainThreadStackSize), " bytes"});
        if (!vm.outputFile.empty())
            trace("redirection", {"System.out to ", settings.outputFile.embedded ? kHidden : vm.outputFile});
        if (!vm.errorFile.empty())
            trace("redirection", {"System.err to ", settings.errorFile.embedded ? kHidden : vm.errorFile});
        if (!extraArguments.empty())
            trace("arguments", {"with Cmd ", settings.cmd.embedded ? kHidden : traceList(arguments.ansi)});
    }
    return true;
}
