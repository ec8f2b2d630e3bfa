// kesto-embed: makes the embedded settings block of a launcher executable
// from an INI file. Exit codes: 0 done, 1 the input or output failed,
// 2 the command line is wrong.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/tool_text.h"
#include "tools/embed/embedded_block.h"

namespace {

const char kUsage[] =
    "usage: kesto-embed --upgrade-code CODE [--code-page N] SETTINGS.ini BLOCK.bin\n"
    "Writes the enciphered settings block for resource RCDATA 8000 of a launcher.\n"
    "SETTINGS.ini is read as UTF-8; CODE is the \"Upgrade Code\" of [Product Information]\n"
    "in the settings file beside the exe. The launcher reads that file in the ANSI code\n"
    "page of the users' Windows, N (default 1252), and so CODE is taken in that code page.\n"
    "Arguments are UTF-8 (on Windows: any characters). --version prints the Kesto version.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "kesto-embed: %s\n%s", message.c_str(), kUsage);
    return 2;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "kesto-embed: %s\n", message.c_str());
    return 1;
}

std::string quotedPath(const std::string& path) { return "'" + path + "'"; }

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = tools::toolArguments(argc, argv);
    std::string upgradeCode;
    bool haveUpgradeCode = false;
    unsigned codePage = tools::kDefaultCodePage;
    std::string paths[2];
    int pathCount = 0;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;  // what follows are paths, even when they start with "-"
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            std::string name = arg, value;
            bool inlineValue = false;
            size_t eq = arg.find('=');
            if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                inlineValue = true;
            }
            if (name == "--help" || name == "-h") {
                std::fputs(kUsage, stdout);
                std::fputs(tools::versionText("kesto-embed").c_str(), stdout);
                return 0;
            } else if (name == "--version") {
                std::fputs(tools::versionText("kesto-embed").c_str(), stdout);
                return 0;
            } else if (name == "--upgrade-code" || name == "--code-page") {
                if (!inlineValue) {
                    if (i + 1 >= args.size()) return usageError(name + " needs a value");
                    value = args[++i];
                }
                if (name == "--upgrade-code") {
                    upgradeCode = value;
                    haveUpgradeCode = true;
                } else if (!tools::parseCodePage(value, codePage)) {
                    return usageError("--code-page " + value + " is not a code page number (1252, 932, ...)");
                }
            } else {
                return usageError("unknown option " + arg);
            }
        } else {
            if (pathCount == 2) return usageError("too many arguments");
            paths[pathCount++] = arg;
        }
    }
    if (!haveUpgradeCode) return usageError("--upgrade-code is required (it may be empty: --upgrade-code \"\")");
    if (pathCount != 2) return usageError("expected the settings file and the block file");
    if (tools::sameFile(paths[0], paths[1]))
        return usageError("the block " + paths[1] + " is the settings file: write the block to a new file");
    // The launcher hashes the code as its settings file holds it.
    std::string code, error;
    if (!tools::textInCodePage(upgradeCode, codePage, code, error))
        return usageError("the Upgrade Code cannot be written in code page " + std::to_string(codePage) + ": " + error);

    std::string iniText;
    std::string reason;
    if (!tools::readWholeFile(paths[0], iniText, reason))
        return failure("cannot read " + quotedPath(paths[0]) + ": " + reason);
    std::string block;
    if (!embed::makeEmbeddedBlock(iniText, code, block, error)) return failure(quotedPath(paths[0]) + ", " + error);
    if (!tools::writeFileReplacing(paths[1], block.data(), block.size(), "kesto-embed", nullptr, reason))
        return failure("cannot write " + quotedPath(paths[1]) + ": " + reason);
    return 0;
}
