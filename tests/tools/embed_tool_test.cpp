// kesto-embed as a packager runs it: files in, a block file out, a clear
// message and exit code for every way it can fail.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/embed/embedded_block.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/kesto-embed-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() { std::system(("rm -rf " + shellQuoted(path)).c_str()); }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..") out.push_back(name);
            }
            closedir(dir);
        }
        return out;
    }
    std::string path;
};

ToolRun runTool(const Folder& folder, const std::vector<std::string>& args) {
    std::string command = shellQuoted(KESTO_EMBED_TOOL);
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    const std::string out = folder.path + "/.stdout", err = folder.path + "/.stderr";
    command += " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
    ToolRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readAll(out);
    run.err = readAll(err);
    unlink(out.c_str());
    unlink(err.c_str());
    return run;
}

const char kCode[] = "{6D2C1E9A-0B47-4F3E-9C1D-2A8B7E5F4C30}";

TEST(EmbedTool, WritesTheBlockOfTheSettingsFile) {
    Folder folder;
    const std::string ini = "[Java Runtime Environment]\nMain Class=app.Main\n[Class Path]\nClass Path=caf\xC3\xA9\n";
    writeAll(folder.file("settings.ini"), ini);
    std::string expected, error;
    ASSERT_TRUE(embed::makeEmbeddedBlock(ini, kCode, expected, error));
    const struct {
        const char* form;
        std::vector<std::string> args;
    } forms[] = {
        {"separate value", {"--upgrade-code", kCode, folder.file("settings.ini"), folder.file("block.bin")}},
        {"joined value",
         {std::string("--upgrade-code=") + kCode, folder.file("settings.ini"), folder.file("block.bin")}},
        {"paths first", {folder.file("settings.ini"), folder.file("block.bin"), "--upgrade-code", kCode}},
    };
    for (const auto& f : forms) {
        writeAll(folder.file("block.bin"), "an older block, replaced");
        ToolRun run = runTool(folder, f.args);
        EXPECT_EQ(run.exitCode, 0) << f.form << ": " << run.err;
        EXPECT_EQ(run.err, "") << f.form;
        EXPECT_EQ(run.out, "") << f.form;
        EXPECT_EQ(readAll(folder.file("block.bin")), expected) << f.form;
    }
    std::vector<std::string> names = folder.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"block.bin", "settings.ini"})) << "a temporary file was left";
}

TEST(EmbedTool, EmptyUpgradeCodeAndEmptySettingsAreAccepted) {
    Folder folder;
    writeAll(folder.file("settings.ini"), "[A]\r\nk=v\r\n");
    writeAll(folder.file("empty.ini"), "");
    ToolRun run = runTool(folder, {"--upgrade-code", "", folder.file("settings.ini"), folder.file("block.bin")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readAll(folder.file("block.bin")),
              embed::encipherBlock(std::string("[\0A\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0", 20), ""));
    run = runTool(folder, {"--upgrade-code", kCode, folder.file("empty.ini"), folder.file("empty.bin")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(exists(folder.file("empty.bin")));
    EXPECT_EQ(readAll(folder.file("empty.bin")), "");
}

// Every failure: its message, exit code 1, and no block file (an existing
// one is left as it was), nor any temporary file beside it.
TEST(EmbedTool, InputAndOutputFailuresNameTheFileAndLeaveNoBlock) {
    Folder folder;
    writeAll(folder.file("good.ini"), "[A]\nk=v\n");
    writeAll(folder.file("cp1252.ini"), "[A]\nk=caf\xE9\n");
    writeAll(folder.file("nul.ini"), std::string("[A]\nk=a\0b\n", 11));
    mkdir(folder.file("folder").c_str(), 0755);
    writeAll(folder.file("old.bin"), "the old block");
    // Neither waited on nor read without end, and never renamed over.
    ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
    writeAll(folder.file("readonly.bin"), "kept");
    chmod(folder.file("readonly.bin").c_str(), 0444);
    const struct {
        const char* name;
        std::string ini;
        std::string block;
        std::string message;
    } cases[] = {
        {"missing settings file", folder.file("missing.ini"), folder.file("block.bin"),
         "kesto-embed: cannot read '" + folder.file("missing.ini") + "': No such file or directory\n"},
        {"settings path is a folder", folder.file("folder"), folder.file("block.bin"),
         "kesto-embed: cannot read '" + folder.file("folder") + "': Is a directory\n"},
        {"not UTF-8", folder.file("cp1252.ini"), folder.file("old.bin"),
         "kesto-embed: '" + folder.file("cp1252.ini") + "', line 2: not valid UTF-8 (byte 0xE9)\n"},
        {"NUL character", folder.file("nul.ini"), folder.file("block.bin"),
         "kesto-embed: '" + folder.file("nul.ini") +
             "', line 2: a NUL character, which would end the settings text there\n"},
        {"output folder missing", folder.file("good.ini"), folder.file("no/such/block.bin"),
         "kesto-embed: cannot write '" + folder.file("no/such/block.bin") + "': No such file or directory\n"},
        {"output under a file", folder.file("good.ini"), folder.file("good.ini/block.bin"),
         "kesto-embed: cannot write '" + folder.file("good.ini/block.bin") + "': Not a directory\n"},
        {"output is a folder", folder.file("good.ini"), folder.file("folder"),
         "kesto-embed: cannot write '" + folder.file("folder") + "': Is a directory\n"},
        {"settings file is a FIFO", folder.file("fifo"), folder.file("block.bin"),
         "kesto-embed: cannot read '" + folder.file("fifo") + "': not a regular file\n"},
        {"settings file is a device", "/dev/zero", folder.file("block.bin"),
         "kesto-embed: cannot read '/dev/zero': not a regular file\n"},
        {"output is read-only", folder.file("good.ini"), folder.file("readonly.bin"),
         "kesto-embed: cannot write '" + folder.file("readonly.bin") + "': it is read-only\n"},
        {"output is a FIFO", folder.file("good.ini"), folder.file("fifo"),
         "kesto-embed: cannot write '" + folder.file("fifo") + "': it is not a regular file\n"},
    };
    for (const auto& c : cases) {
        ToolRun run = runTool(folder, {"--upgrade-code", kCode, c.ini, c.block});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(run.err, c.message) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_FALSE(exists(folder.file("block.bin"))) << c.name;
        EXPECT_EQ(readAll(folder.file("old.bin")), "the old block") << c.name;
        std::vector<std::string> names = folder.names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"cp1252.ini", "fifo", "folder", "good.ini", "nul.ini", "old.bin",
                                                    "readonly.bin"}))
            << c.name;
        EXPECT_EQ(readAll(folder.file("readonly.bin")), "kept") << c.name;
    }
}

TEST(EmbedTool, WrongCommandLinesShowTheUsageAndEndWithTwo) {
    Folder folder;
    writeAll(folder.file("good.ini"), "[A]\nk=v\n");
    const std::string ini = folder.file("good.ini"), block = folder.file("block.bin");
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string firstLine;
    } cases[] = {
        {"nothing", {}, "kesto-embed: --upgrade-code is required (it may be empty: --upgrade-code \"\")"},
        {"no upgrade code",
         {ini, block},
         "kesto-embed: --upgrade-code is required (it may be empty: --upgrade-code \"\")"},
        {"upgrade code without value", {ini, block, "--upgrade-code"}, "kesto-embed: --upgrade-code needs a value"},
        {"one path", {"--upgrade-code", kCode, ini}, "kesto-embed: expected the settings file and the block file"},
        {"three paths", {"--upgrade-code", kCode, ini, block, block}, "kesto-embed: too many arguments"},
        {"unknown option", {"--upgrade-code", kCode, "--force", ini, block}, "kesto-embed: unknown option --force"},
        {"block over the settings file",
         {"--upgrade-code", kCode, ini, ini},
         "kesto-embed: the block " + ini + " is the settings file: write the block to a new file"},
    };
    for (const auto& c : cases) {
        ToolRun run = runTool(folder, c.args);
        EXPECT_EQ(run.exitCode, 2) << c.name;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine) << c.name;
        EXPECT_NE(run.err.find("usage: kesto-embed --upgrade-code CODE [--code-page N] SETTINGS.ini BLOCK.bin\n"),
                  std::string::npos)
            << c.name;
        EXPECT_FALSE(exists(block)) << c.name;
        EXPECT_EQ(readAll(ini), "[A]\nk=v\n") << c.name;
    }
    ToolRun help = runTool(folder, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: kesto-embed --upgrade-code CODE [--code-page N] SETTINGS.ini BLOCK.bin\n", 0), 0u);
    EXPECT_NE(help.out.find("kesto-embed (Kesto) " KESTO_VERSION "\n"), std::string::npos) << help.out;
    ToolRun version = runTool(folder, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "kesto-embed (Kesto) " KESTO_VERSION "\n");
}

// The launcher hashes the Upgrade Code as its settings file holds it, in the
// users' ANSI code page: the tool takes the code in UTF-8 and hashes that form.
TEST(EmbedTool, TheUpgradeCodeIsHashedInTheUsersCodePage) {
    Folder folder;
    writeAll(folder.file("good.ini"), "[A]\nk=v\n");
    const struct {
        std::vector<std::string> codePage;
        std::string code;       // UTF-8, as typed
        std::string codeBytes;  // as the settings file holds it
    } cases[] = {
        {{}, "{\xC3\x84pfel}", "{\xC4pfel}"},
        {{"--code-page", "1252"}, "{\xC3\x84pfel}", "{\xC4pfel}"},
        {{"--code-page=932"}, "{\xE6\x97\xA5\xE6\x9C\xAC}", "{\x93\xFA\x96\x7B}"},
        {{"--code-page", "932"}, "{ASCII-1}", "{ASCII-1}"},
        {{"--code-page", "65001"}, "{\xE6\x97\xA5}", "{\xE6\x97\xA5}"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.codePage;
        for (const std::string& a :
             {std::string("--upgrade-code"), c.code, folder.file("good.ini"), folder.file("b.bin")})
            args.push_back(a);
        ToolRun run = runTool(folder, args);
        ASSERT_EQ(run.exitCode, 0) << c.code << ": " << run.err;
        std::string expected, error;
        ASSERT_TRUE(embed::makeEmbeddedBlock("[A]\nk=v\n", c.codeBytes, expected, error));
        EXPECT_EQ(readAll(folder.file("b.bin")), expected) << c.code;
    }
    const struct {
        std::vector<std::string> args;
        const char* firstLine;
    } refusals[] = {
        {{"--code-page", "1252", "--upgrade-code", "{\xE6\x97\xA5}"},
         "kesto-embed: the Upgrade Code cannot be written in code page 1252: it holds a character that code page 1252 "
         "lacks"},
        {{"--code-page", "cp932", "--upgrade-code", "x"},
         "kesto-embed: --code-page cp932 is not a code page number (1252, 932, ...)"},
        {{"--upgrade-code", "\xC4pfel"},
         "kesto-embed: the Upgrade Code cannot be written in code page 1252: it is not UTF-8"},
    };
    for (const auto& r : refusals) {
        std::vector<std::string> args = r.args;
        args.push_back(folder.file("good.ini"));
        args.push_back(folder.file("refused.bin"));
        ToolRun run = runTool(folder, args);
        EXPECT_EQ(run.exitCode, 2) << r.firstLine;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), r.firstLine);
        EXPECT_FALSE(exists(folder.file("refused.bin")));
    }
}

// After "--" a path may start with "-".
TEST(EmbedTool, DoubleDashEndsTheOptions) {
    Folder folder;
    writeAll(folder.file("-s.ini"), "[A]\n");
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    ToolRun run = runTool(folder, {"--upgrade-code", kCode, "--", "-s.ini", "-b.bin"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string expected, error;
    ASSERT_TRUE(embed::makeEmbeddedBlock("[A]\n", kCode, expected, error));
    EXPECT_EQ(readAll(folder.file("-b.bin")), expected);
    ASSERT_EQ(chdir("/"), 0);
}

}  // namespace
