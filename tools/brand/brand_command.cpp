#include "tools/brand/brand_command.h"

#include <optional>

#include "default_manifest.h"
#include "tools/brand/brand.h"
#include "tools/brand/jar_overlay.h"
#include "tools/brand/sign.h"
#include "tools/common/jar_manifest.h"
#include "tools/common/tool_text.h"
#include "tools/embed/embedded_block.h"

namespace {

const char kUsage[] =
    "usage: kesto-brand INPUT.exe OUTPUT.exe [options]\n"
    "Writes a branded copy of a launcher executable (32- or 64-bit).\n"
    "  --icon FILE.ico            replace the icon with every image of FILE.ico\n"
    "  --product-name TEXT        ProductName\n"
    "  --company TEXT             CompanyName\n"
    "  --description TEXT         FileDescription\n"
    "  --copyright TEXT           LegalCopyright\n"
    "  --file-version N.N.N.N     file version (up to four numbers of 0 to 65535)\n"
    "  --product-version N.N.N.N  product version\n"
    "  --embed SETTINGS.ini       embed these settings (UTF-8) as the enciphered block\n"
    "  --upgrade-code CODE        the Upgrade Code of the settings file beside the exe\n"
    "                             (required with --embed, may be empty)\n"
    "  --code-page N              the ANSI code page of the users' Windows, in which the\n"
    "                             launcher reads the Upgrade Code (default 1252)\n"
    "  --download-url URL         the address that the JRE Not Found dialog links to\n"
    "  --manifest FILE            replace the application manifest\n"
    "  --execution-level LEVEL    the level the manifest requests: asInvoker,\n"
    "                             highestAvailable or requireAdministrator\n"
    "  --long-path-aware          mark the exe long-path aware in its manifest\n"
    "  --dpi-awareness LIST       the manifest's DPI awareness: unaware, system,\n"
    "                             PerMonitor, PerMonitorV2, or a list of them by commas\n"
    "                             (the first that the Windows version knows holds)\n"
    "                             (these three edit the input's manifest, or the one\n"
    "                             --manifest gives)\n"
    "  --jar APP.jar              carry APP.jar after the image, so that the exe is the jar\n"
    "                             (a jar the input carries is kept unless replaced so)\n"
    "  --version                  print the Kesto version\n"
    "or:    kesto-brand --print-manifest [INPUT.exe]\n"
    "                             write the launchers' manifest out as a template for\n"
    "                             --manifest (or the one INPUT.exe carries)\n"
    "or:    kesto-brand --sign INPUT.exe OUTPUT.exe [osslsigncode sign options]\n"
    "                             sign, keeping a carried jar readable (--sign --help)\n"
    "Arguments are UTF-8 (on Windows: any characters).\n"
    "Exit codes: 0 branded, 1 bad arguments, 2 file not readable or writable,\n"
    "3 input is no PE image or cannot be branded, 4 input is signed,\n"
    "5 icon, manifest, jar or settings file invalid.\n";

struct Options {
    bool help = false;
    bool version = false;
    std::string input, output;
    std::optional<std::string> icon, manifest, jar, embed, upgradeCode, codePage, executionLevel, dpiAwareness;
    BrandRequest request;
};

int usageError(std::string& err, const std::string& why) {
    err = "kesto-brand: " + why + " (kesto-brand --help shows the options)\n";
    return BrandExitUsage;
}

int parse(const std::vector<std::string>& args, Options& o, std::string& err) {
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return BrandExitSuccess;
        }
        if (arg == "--version") {
            o.version = true;
            return BrandExitSuccess;
        }
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            positional.push_back(arg);
            continue;
        }
        std::optional<std::string> inlineValue;
        size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        if (arg == "--long-path-aware") {
            if (inlineValue) return usageError(err, arg + " takes no value");
            o.request.manifestEdits.longPathAware = true;
            continue;
        }
        std::optional<std::string>* slot = nullptr;
        if (arg == "--icon")
            slot = &o.icon;
        else if (arg == "--manifest")
            slot = &o.manifest;
        else if (arg == "--embed")
            slot = &o.embed;
        else if (arg == "--jar")
            slot = &o.jar;
        else if (arg == "--upgrade-code")
            slot = &o.upgradeCode;
        else if (arg == "--code-page")
            slot = &o.codePage;
        else if (arg == "--execution-level")
            slot = &o.executionLevel;
        else if (arg == "--dpi-awareness")
            slot = &o.dpiAwareness;
        else if (arg == "--download-url")
            slot = &o.request.downloadUrl;
        else if (arg == "--product-name")
            slot = &o.request.productName;
        else if (arg == "--company")
            slot = &o.request.company;
        else if (arg == "--description")
            slot = &o.request.description;
        else if (arg == "--copyright")
            slot = &o.request.copyright;
        else if (arg == "--file-version")
            slot = &o.request.fileVersion;
        else if (arg == "--product-version")
            slot = &o.request.productVersion;
        else
            return usageError(err, "unknown option " + arg);
        if (*slot) return usageError(err, arg + " is given twice");
        if (inlineValue) {
            *slot = *inlineValue;
        } else if (i + 1 < args.size()) {
            *slot = args[++i];
        } else {
            return usageError(err, arg + " needs a value");
        }
    }
    if (positional.size() != 2) return usageError(err, "give the input and the output executable");
    o.input = positional[0];
    o.output = positional[1];
    ManifestEdits& edits = o.request.manifestEdits;
    std::string value;
    if (o.executionLevel) {
        if (!parseExecutionLevel(*o.executionLevel, value))
            return usageError(err, "--execution-level " + *o.executionLevel +
                                       " is none of asInvoker, highestAvailable, requireAdministrator");
        edits.executionLevel = value;
    }
    if (o.dpiAwareness) {
        if (!parseDpiAwareness(*o.dpiAwareness, value))
            return usageError(err, "--dpi-awareness " + *o.dpiAwareness +
                                       " is not a list of unaware, system, PerMonitor, PerMonitorV2");
        edits.dpiAwareness = value;
    }
    if (o.upgradeCode && !o.embed) return usageError(err, "--upgrade-code needs --embed");
    if (o.codePage && !o.embed) return usageError(err, "--code-page needs --embed");
    // The block reads only beside a settings file with the same Upgrade Code.
    if (o.embed && !o.upgradeCode)
        return usageError(err,
                          "--embed needs --upgrade-code, the settings file's Upgrade Code (it may be empty: "
                          "--upgrade-code \"\")");
    return BrandExitSuccess;
}

int fileError(std::string& err, const std::string& why) {
    err = "kesto-brand: " + why + "\n";
    return BrandExitFile;
}

int printManifest(const std::vector<std::string>& args, std::string& out, std::string& err) {
    if (args.empty()) {
        out = kDefaultManifest;
        return BrandExitSuccess;
    }
    if (args.size() != 1) return usageError(err, "--print-manifest takes at most one executable");
    std::string content, reason;
    if (!tools::readWholeFile(args[0], content, reason)) return fileError(err, "cannot read " + args[0] + ": " + reason);
    Bytes manifest;
    if (readManifest(Bytes(content.begin(), content.end()), manifest, reason) != BrandResult::Branded) {
        err = "kesto-brand: " + args[0] + ": " + reason + "\n";
        return BrandExitNotPeImage;
    }
    if (manifest.empty()) {
        err = "kesto-brand: " + args[0] + " carries no application manifest\n";
        return BrandExitBadInputFile;
    }
    out.assign(manifest.begin(), manifest.end());
    return BrandExitSuccess;
}

}  // namespace

namespace {

// What the launcher will miss in a jar it is to carry: without a class
// name in the manifest's Main-Class, the settings need "Main Class".
std::string jarWarning(const std::string& name, const Bytes& jar) {
    std::string mainClass, why;
    tools::ReadAt readAt = [&](std::uint64_t offset, std::size_t length, std::string& out) {
        if (offset > jar.size() || length > jar.size() - offset) return false;
        out.assign(jar.begin() + std::ptrdiff_t(offset), jar.begin() + std::ptrdiff_t(offset + length));
        return true;
    };
    if (tools::jarManifestMainClass(jar.size(), readAt, mainClass, why)) {
        if (tools::isClassName(mainClass)) return std::string();
        why = "its Main-Class \"" + mainClass + "\" is no class name";
    }
    return "kesto-brand: warning: " + name + ": " + why +
           ": the launcher finds no main class in it unless the settings give \"Main Class\"\n";
}

}  // namespace

int runBrandCommand(const std::vector<std::string>& args, std::string& out, std::string& err) {
    if (!args.empty() && args[0] == "--sign") return runSignCommand({args.begin() + 1, args.end()}, out, err);
    if (!args.empty() && args[0] == "--print-manifest") return printManifest({args.begin() + 1, args.end()}, out, err);
    Options o;
    if (int code = parse(args, o, err)) return code;
    if (o.help) {
        out = kUsage + tools::versionText("kesto-brand");
        return BrandExitSuccess;
    }
    if (o.version) {
        out = tools::versionText("kesto-brand");
        return BrandExitSuccess;
    }
    unsigned codePage = tools::kDefaultCodePage;
    if (o.codePage && !tools::parseCodePage(*o.codePage, codePage))
        return usageError(err, "--code-page " + *o.codePage + " is not a code page number (1252, 932, ...)");
    if (tools::sameFile(o.input, o.output))
        return usageError(err, "the output " + o.output + " is the input: write the branded copy to a new file");

    std::string error;
    auto load = [&](const std::string& path, Bytes& into) {
        std::string content, reason;
        if (!tools::readWholeFile(path, content, reason)) {
            error = "cannot read " + path + ": " + reason;
            return false;
        }
        into.assign(content.begin(), content.end());
        return true;
    };
    auto loadOptional = [&](const std::optional<std::string>& path, std::optional<Bytes>& into) {
        if (!path) return true;
        Bytes bytes;
        if (!load(*path, bytes)) return false;
        into = std::move(bytes);
        return true;
    };
    Bytes input;
    if (!load(o.input, input)) return fileError(err, error);
    if (!loadOptional(o.icon, o.request.iconFile) || !loadOptional(o.manifest, o.request.manifest) ||
        !loadOptional(o.jar, o.request.jar))
        return fileError(err, error);
    if (o.embed) {
        std::optional<Bytes> settings;
        if (!loadOptional(o.embed, settings)) return fileError(err, error);
        // The launcher hashes the Upgrade Code as its settings file holds it:
        // in the ANSI code page of the users' machines.
        std::string code;
        if (!tools::textInCodePage(*o.upgradeCode, codePage, code, error))
            return usageError(
                err, "the Upgrade Code cannot be written in code page " + std::to_string(codePage) + ": " + error);
        std::string block;
        if (!embed::makeEmbeddedBlock(std::string(settings->begin(), settings->end()), code, block, error)) {
            err = "kesto-brand: " + *o.embed + ": " + error + "\n";
            return BrandExitBadInputFile;
        }
        o.request.embeddedBlock = Bytes(block.begin(), block.end());
    }
    o.request.outputFileName = tools::fileNameOf(o.output);

    Bytes branded;
    std::vector<std::string> parts;
    switch (brandWithJar(input, o.request, branded, error, &parts)) {
        case BrandResult::Branded:
            break;
        case BrandResult::BadRequest:
            return usageError(err, error);
        case BrandResult::NotPeImage:
            err = "kesto-brand: " + o.input + ": " + error + "\n";
            return BrandExitNotPeImage;
        case BrandResult::Signed:
            err = "kesto-brand: " + o.input + ": " + error + "\n";
            return BrandExitSigned;
        case BrandResult::BadIcon:
            err = "kesto-brand: " + *o.icon + ": " + error + "\n";
            return BrandExitBadInputFile;
        case BrandResult::BadManifest:
            err = "kesto-brand: " + (o.manifest ? *o.manifest : o.input) + ": " + error + "\n";
            return BrandExitBadInputFile;
        case BrandResult::BadJar:
            err = "kesto-brand: " + (o.jar ? *o.jar : o.input) + ": " + error + "\n";
            return BrandExitBadInputFile;
    }
    std::string replaced;
    for (const std::string& part : parts) replaced += (replaced.empty() ? "replaced " : ", ") + part;
    replaced += "; every other resource kept";
    std::string reason;
    if (!tools::writeFileReplacing(o.output, branded.data(), branded.size(), "kesto-brand", &o.input, reason))
        return fileError(err, "cannot write " + o.output + ": " + reason);
    out = "kesto-brand: wrote " + o.output + " (" + replaced + ")\n";
    if (o.request.jar) err += jarWarning(*o.jar, *o.request.jar);
    return BrandExitSuccess;
}
