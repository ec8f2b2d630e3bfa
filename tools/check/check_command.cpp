#include "tools/check/check_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>

#include "tools/brand/jar_overlay.h"
#include "tools/brand/pe_image.h"
#include "tools/check/app_files.h"
#include "tools/check/ini_text.h"
#include "tools/check/runtime_report.h"
#include "tools/check/settings_check.h"
#include "tools/common/jar_manifest.h"
#include "tools/common/tool_text.h"
#include "tools/embed/embedded_block.h"
#include "vmhost/application_jar.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: kesto-check [--upgrade-code CODE] [--runtime] [--json] APP\n"
    "  APP             an application folder, its exe or its settings file\n"
    "  --upgrade-code  also check the exe's embedded settings block, deciphered with CODE\n"
    "  --runtime       report which Java runtime the launcher would choose here (Windows)\n"
    "  --json          the report as JSON\n"
    "  --version       print the Kesto version\n"
    "Exit codes: 0 clean, 1 warnings, 2 errors, 3 nothing checked (command line, missing files).\n";

constexpr std::uint16_t kBlockId = 8000;

bool readWhole(const fs::path& path, std::string& data) {
    std::string reason;
    return tools::readWholeFile(tools::utf8Text(path), data, reason);
}

bool hasExtension(const fs::path& path, const char* extension) {
    return foldCase(tools::utf8Text(path.extension())) == extension;
}

// One exe and its settings file: the launcher named run.exe reads run.ini.
struct App {
    fs::path exe;  // empty when the settings file has no exe beside it
    fs::path settings;
};

bool findApps(const std::string& target, std::vector<App>& apps, std::string& error) {
    fs::path path = tools::utf8Path(target);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            if (!hasExtension(it->path(), ".exe")) continue;
            fs::path settings = it->path();
            settings.replace_extension(".ini");
            if (fs::is_regular_file(settings, ec)) apps.push_back(App{it->path(), settings});
        }
        if (apps.empty()) error = target + ": no exe with its settings file (NAME.exe beside NAME.ini)";
    } else if (hasExtension(path, ".exe")) {
        fs::path settings = path;
        settings.replace_extension(".ini");
        if (!fs::is_regular_file(path, ec))
            error = target + ": no such file";
        else if (!fs::is_regular_file(settings, ec))
            error = tools::utf8Text(settings) + ": no such file (the exe's settings)";
        else
            apps.push_back(App{path, settings});
    } else if (fs::is_regular_file(path, ec)) {
        fs::path exe = path;
        exe.replace_extension(".exe");
        apps.push_back(App{fs::is_regular_file(exe, ec) ? exe : fs::path(), path});
    } else {
        error = target + ": no such file or folder";
    }
    std::sort(apps.begin(), apps.end(), [](const App& a, const App& b) { return a.settings < b.settings; });
    return error.empty();
}

// The block deciphered as the launcher does, as UTF-8; false when it is no
// text, which is what a wrong code gives.
bool blockText(const Bytes& data, const std::string& upgradeCode, std::string& text) {
    std::string deciphered = embed::encipherBlock(std::string(data.begin(), data.end()), upgradeCode);
    std::size_t end = 0;
    for (; end + 1 < deciphered.size(); end += 2) {
        unsigned unit =
            static_cast<unsigned char>(deciphered[end]) | (static_cast<unsigned char>(deciphered[end + 1]) << 8);
        if (unit == 0) break;
        if (unit < 0x20 && unit != '\r' && unit != '\n' && unit != '\t') return false;
    }
    text = utf16LeToUtf8(deciphered.substr(0, end));
    return true;
}

// Whether the exe carries a jar as the launcher tells (its tail after the
// image), and the main class its manifest names, into `subject`.
void readCarriedJar(const std::string& file, const PeImage& image, CheckSubject& subject) {
    const std::uint64_t end = jar::imageEnd(image);
    // The launcher's own reach: a comment's, or that of a signature after it.
    const std::uint64_t tailLimit = 0x20000;
    if (file.size() <= end) return;
    const std::size_t length = std::size_t(std::min<std::uint64_t>(file.size() - end, tailLimit));
    if (!tailShowsCarriedJar(file.substr(file.size() - length), file.size(), end)) return;
    subject.carriesJar = true;
    tools::ReadAt readAt = [&](std::uint64_t offset, std::size_t size, std::string& out) {
        if (offset > file.size() || size > file.size() - offset) return false;
        out = file.substr(std::size_t(offset), size);
        return true;
    };
    tools::jarManifestMainClass(file.size(), readAt, subject.jarMainClass, subject.noJarMainClass);
}

// Reads the exe's embedded block into `subject` when asked to; findings
// for what stands in the way.
void readBlock(const App& app, const CheckOptions& options, const IniText& ini, CheckSubject& subject,
               std::vector<Finding>& findings) {
    const std::string exeName = tools::utf8Text(app.exe.filename());
    auto add = [&](Severity severity, const std::string& section, const std::string& key, const std::string& message) {
        findings.push_back(Finding{severity, section.empty() && key.empty() ? exeName : subject.settingsName, 0,
                                   section, key, message});
    };
    if (app.exe.empty()) {
        if (options.haveUpgradeCode)
            add(Severity::Error, "", "", "no exe beside " + subject.settingsName + ": no embedded block to check");
        return;
    }
    std::string raw;
    Bytes file;
    PeImage image;
    std::string error;
    std::vector<Resource> resources;
    if (!readWhole(app.exe, raw)) {
        add(Severity::Error, "", "", "cannot be read");
        return;
    }
    file.assign(raw.begin(), raw.end());
    if (!image.parse(file, error) || !image.readResources(file, resources, error)) {
        add(options.haveUpgradeCode ? Severity::Error : Severity::Warning, "", "", "not a launcher: " + error);
        return;
    }
    subject.exeName = exeName;
    subject.exeMachine = image.machine();
    readCarriedJar(raw, image, subject);
    const Resource* block = nullptr;
    for (const Resource& r : resources) {
        if (r.type == ResourceName::number(ResourceTypeRcData) && r.name == ResourceName::number(kBlockId)) block = &r;
    }
    if (!options.haveUpgradeCode) {
        if (block)
            add(Severity::Note, "", "", "carries an embedded settings block: give --upgrade-code to check it too");
        return;
    }
    if (!block) {
        add(Severity::Warning, "", "", "carries no embedded settings block");
        return;
    }
    // No Upgrade Code is the empty one, which deciphers a block made with
    // the empty code as any other code deciphers its own.
    const IniEntry* code = ini.find("Product Information", "Upgrade Code");
    const std::string settingsCode = code ? code->value : std::string();
    if (settingsCode != options.upgradeCode) {
        findings.push_back(Finding{Severity::Error, subject.settingsName, code ? code->line : 0, "Product Information",
                                   "Upgrade Code",
                                   settingsCode.empty()
                                       ? "not set: the launcher deciphers the block under the empty code, not "
                                         "--upgrade-code, and reads nothing from it"
                                       : "differs from --upgrade-code: the launcher reads nothing from the embedded "
                                         "block"});
    }
    std::string text;
    if (!blockText(block->data, options.upgradeCode, text)) {
        add(Severity::Error, "", "", "its embedded block does not decipher under this Upgrade Code");
        return;
    }
    subject.hasBlock = true;
    subject.blockName = exeName + " (embedded block)";
    subject.blockText = std::move(text);
}

const char* severityName(Severity s) {
    return s == Severity::Error ? "error" : s == Severity::Warning ? "warning" : "note";
}

std::string textLine(const Finding& f) {
    std::string line = f.file;
    if (f.line != 0) line += ":" + std::to_string(f.line);
    line += std::string(": ") + severityName(f.severity) + ": ";
    if (!f.section.empty()) line += "[" + f.section + "]" + (f.key.empty() ? ": " : " ");
    if (!f.key.empty()) line += f.key + ": ";
    return line + f.message + "\n";
}

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above
// U+10FFFF, which JSON readers refuse.
bool validUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : (c >> 4) == 14 ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (std::size_t j = 1; j < n; ++j) {
            if ((static_cast<unsigned char>(text[i + j]) >> 6) != 2) return false;
        }
        unsigned char second = static_cast<unsigned char>(text[i + 1 < text.size() ? i + 1 : i]);
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) || (c == 0xF0 && second < 0x90) ||
            (c == 0xF4 && second >= 0x90))
            return false;
        i += n;
    }
    return true;
}

// A JSON string; text that is not UTF-8 (an ANSI settings file) is taken
// byte for byte as Latin-1, so the output is always valid JSON.
std::string jsonString(const std::string& text) {
    const bool utf8 = validUtf8(text);
    std::string out = "\"";
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c >= 0x80 && !utf8) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string countText(std::size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// The findings from `first` on in the order of their files' first finding
// and, within a file, of their lines; those of the file as a whole last.
void sortByPlace(std::vector<Finding>& findings, std::size_t first) {
    std::vector<std::string> files;
    for (std::size_t i = first; i < findings.size(); ++i) {
        if (std::find(files.begin(), files.end(), findings[i].file) == files.end()) files.push_back(findings[i].file);
    }
    auto place = [&](const Finding& f) {
        std::size_t file = static_cast<std::size_t>(std::find(files.begin(), files.end(), f.file) - files.begin());
        return std::make_pair(file, f.line == 0 ? static_cast<std::size_t>(-1) : f.line);
    };
    std::stable_sort(findings.begin() + static_cast<std::ptrdiff_t>(first), findings.end(),
                     [&](const Finding& a, const Finding& b) { return place(a) < place(b); });
}

}  // namespace

bool parseCheckArguments(const std::vector<std::string>& args, CheckOptions& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (a == "--version") {
            options.version = true;
        } else if (a == "--json") {
            options.json = true;
        } else if (a == "--runtime") {
            options.runtime = true;
        } else if (a == "--upgrade-code") {
            if (i + 1 >= args.size()) {
                error = "--upgrade-code needs a value";
                return false;
            }
            options.haveUpgradeCode = true;
            options.upgradeCode = args[++i];
        } else if (a.size() > 1 && a[0] == '-' && a != "--") {
            error = "unknown option " + a;
            return false;
        } else if (options.target.empty()) {
            options.target = a == "--" && i + 1 < args.size() ? args[++i] : a;
        } else {
            error = "one application at a time";
            return false;
        }
    }
    if (options.target.empty() && !options.help && !options.version) {
        error = "no application folder given";
        return false;
    }
    return true;
}

namespace {

// Nothing checked: the reason on standard error, and for --json also as
// the report, so that a build script always reads a JSON object.
int nothingChecked(bool json, const std::string& reason, std::string& out, std::string& err, bool usage) {
    err = "kesto-check: " + reason + "\n" + (usage ? kUsage : "");
    if (json)
        out = "{\"exitCode\":" + std::to_string(CheckExitUsage) + ",\"checked\":[],\"error\":" + jsonString(reason) +
              "}\n";
    return CheckExitUsage;
}

}  // namespace

int runCheckCommand(const std::vector<std::string>& args, std::string& out, std::string& err) {
    CheckOptions options;
    std::string error;
    if (!parseCheckArguments(args, options, error)) {
        const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
        return nothingChecked(json, error, out, err, true);
    }
    if (options.help) {
        out = kUsage + tools::versionText("kesto-check");
        return CheckExitClean;
    }
    if (options.version) {
        out = tools::versionText("kesto-check");
        return CheckExitClean;
    }
    std::vector<App> apps;
    if (!findApps(options.target, apps, error)) return nothingChecked(options.json, error, out, err, false);

    std::vector<Finding> findings;
    std::vector<std::string> checked;
    for (const App& app : apps) {
        CheckSubject subject;
        subject.settingsName = tools::utf8Text(app.settings.filename());
        if (!readWhole(app.settings, subject.settingsText))
            return nothingChecked(options.json, tools::utf8Text(app.settings) + ": cannot be read", out, err, false);
        checked.push_back(subject.settingsName);
        const std::size_t first = findings.size();
        IniText ini;
        ini.parse(subject.settingsText);
        readBlock(app, options, ini, subject, findings);

        FolderFiles files(
            tools::utf8Text(app.settings.parent_path().empty() ? fs::path(".") : app.settings.parent_path()));
        std::vector<Finding> found = checkSettings(subject, files);
        findings.insert(findings.end(), found.begin(), found.end());
        sortByPlace(findings, first);
        if (options.runtime) {
            std::error_code ec;
            std::vector<Finding> runtime = searchRuntime(
                app.exe.empty() ? std::string() : tools::utf8Text(fs::absolute(app.exe, ec).make_preferred()),
                tools::utf8Text(fs::absolute(app.settings, ec).make_preferred()), subject.settingsName,
                subject.hasBlock ? subject.blockText : std::string());
            findings.insert(findings.end(), runtime.begin(), runtime.end());
        }
    }

    std::size_t counts[3] = {0, 0, 0};
    for (const Finding& f : findings) ++counts[static_cast<int>(f.severity)];
    const int code = exitCodeFor(findings);
    std::ostringstream report;
    if (options.json) {
        report << "{\"exitCode\":" << code << ",\"checked\":[";
        for (std::size_t i = 0; i < checked.size(); ++i) report << (i ? "," : "") << jsonString(checked[i]);
        report << "],\"errors\":" << counts[2] << ",\"warnings\":" << counts[1] << ",\"notes\":" << counts[0]
               << ",\"findings\":[";
        for (std::size_t i = 0; i < findings.size(); ++i) {
            const Finding& f = findings[i];
            report << (i ? "," : "") << "\n{\"severity\":\"" << severityName(f.severity)
                   << "\",\"file\":" << jsonString(f.file) << ",\"line\":" << f.line
                   << ",\"section\":" << jsonString(f.section) << ",\"key\":" << jsonString(f.key)
                   << ",\"message\":" << jsonString(f.message) << "}";
        }
        report << "]}\n";
    } else {
        for (const Finding& f : findings) report << textLine(f);
        std::string names;
        for (const std::string& name : checked) names += (names.empty() ? "" : ", ") + name;
        if (counts[1] + counts[2] == 0) {
            report << names << ": no problems found" << (counts[0] ? " (" + countText(counts[0], "note") + ")" : "")
                   << "\n";
        } else {
            report << names << ": " << countText(counts[2], "error") << ", " << countText(counts[1], "warning") << ", "
                   << countText(counts[0], "note") << "\n";
        }
    }
    out = report.str();
    return code;
}
