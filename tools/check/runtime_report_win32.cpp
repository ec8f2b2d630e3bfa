#include "tools/check/runtime_report.h"

#include <windows.h>

#include "base/environment_variable.h"
#include "base/exe_folder.h"
#include "base/file_search.h"
#include "base/messages.h"
#include "base/system_code_page.h"
#include "base/trace.h"
#include "runtime/system_runtime_search.h"
#include "settings/start_settings.h"
#include "settings/settings_location.h"

namespace {

// The launcher's texts are in the ANSI code page; the command's are UTF-8.
std::string convert(const std::string& text, UINT from, UINT to) {
    if (text.empty()) return text;
    int units = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
    int bytes = WideCharToMultiByte(to, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(to, 0, wide.data(), units, &out[0], bytes, nullptr, nullptr);
    return out;
}

std::string toAnsi(const std::string& utf8) { return convert(utf8, CP_UTF8, CP_ACP); }
std::string toUtf8(const std::string& ansi) { return convert(ansi, CP_ACP, CP_UTF8); }

// The search explains itself through the start trace: its lines are the
// reasons the report gives.
class CollectedLines : public TraceSink {
public:
    void write(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

class CheckedSettingsSources : public SettingsSources {
public:
    explicit CheckedSettingsSources(std::string blockText) : blockText_(std::move(blockText)) {}
    std::string embeddedSettingsText(const std::string&) const override { return blockText_; }
    bool fileExists(const std::string& path) const override { return fileSearchFinds(path); }

private:
    std::string blockText_;
};

// The machine's search for the checked exe, which is not this process's
// own: its path is the checked one, and nobody is asked at the end.
class CheckedRuntimeSearch : public RuntimeSearchSystem {
public:
    explicit CheckedRuntimeSearch(std::string modulePath) : modulePath_(std::move(modulePath)) {}
    const CodePage& codePage() override { return systemCodePage(); }
    FileProbe& files() override { return systemFileProbe(); }
    RegistryReader& registry() override { return systemRegistry(); }
    bool modulePath(std::string& path) override {
        path = modulePath_;
        return true;
    }
    std::string environmentValue(const char* name) override { return environmentVariable(name); }
    bool readFileStart(const std::string& path, std::size_t limit, std::string& text) override {
        return readSystemFileStart(path, limit, text);
    }
    bool subfolderNames(const std::string& folder, std::vector<std::string>& names) override {
        return listSystemSubfolders(folder, names);
    }
    bool askUser(const std::string&, std::string&) override {
        asked = true;
        return false;
    }
    bool asked = false;

private:
    std::string modulePath_;
};

// A settings failure goes to standard error, never into a message box.
class StandardErrorReporter : public Reporter {
public:
    void report(const std::string& text) const override { writeStandardErrorLine(text); }
};

}  // namespace

bool canSearchRuntimes() { return true; }

std::vector<Finding> searchRuntime(const std::string& exePath, const std::string& settingsPath,
                                   const std::string& settingsName, const std::string& blockText) {
    std::vector<Finding> findings;
    auto add = [&](Severity severity, const std::string& message) {
        findings.push_back(Finding{severity, settingsName, 0, "", "", message});
    };
    const std::string settings = toAnsi(settingsPath);
    // Without an exe the search runs as for one beside the settings file.
    std::string module = exePath.empty() ? settings.substr(0, settings.size() - 3) + "exe" : toAnsi(exePath);

    // The search depends on the process's architecture (registry view, VM
    // libraries it could load): only the checker of the exe's own build
    // searches as the exe would.
    if (!exePath.empty() && !systemFileProbe().matchesArchitecture(module)) {
        add(Severity::Note,
            "runtime: not searched: the exe is built for the other architecture than this "
            "kesto-check.exe; run the one of the exe's own build");
        return findings;
    }

    StartSettings loaded;
    loaded.modulePath = module;
    // A relative "JRE Path" is the exe folder's, as the launcher takes it.
    loaded.exeFolder = exeFolderOf(systemCodePage(), module);
    loaded.settingsPath = settings;
    loaded.appData = environmentVariable("APPDATA");
    loaded.ntPlatform = isNtPlatform();
    if (!readStartSettings(loaded, systemCodePage(), systemProfileReader(), CheckedSettingsSources(toAnsi(blockText)),
                           false, StandardErrorReporter())) {
        add(Severity::Note, "runtime: not searched: the settings do not load");
        return findings;
    }

    CheckedRuntimeSearch search(module);
    CollectedLines lines;
    setTraceSink(&lines);
    std::string vmLibraryPath;
    bool found = locateVmLibrary(loaded.runtime, search, vmLibraryPath);
    setTraceSink(nullptr);

    for (const std::string& line : lines.lines) {
        // Nobody was asked: the search's last line would say the user chose none.
        if (line.compare(0, 24, "runtime: the user chose ") == 0) continue;
        add(Severity::Note, toUtf8(line));
    }
    if (found) {
        add(Severity::Note, "runtime: the launcher would load " + toUtf8(vmLibraryPath));
    } else {
        add(Severity::Warning,
            "runtime: none fits on this machine: users would be asked for one "
            "(the \"JRE Not Found\" dialog)");
    }
    return findings;
}
