#pragma once
// What the VM host takes from the "Application" settings besides the VM
// options: the files the standard streams go to and the further arguments
// of "Cmd". Plain values in and out; the environment and the file system
// are asked through the functions passed in. Defined here, inline, so that
// the glue compiles them into its one function: out of line they cost the
// 32-bit exe about 450 bytes.
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/command_line.h"
#include "base/exe_folder.h"

using TextExpansion = std::string (*)(const std::string&);
using WideTextExpansion = std::u16string (*)(const std::string&);
// Whether two names (already expanded) name the same file.
using SameFileTest = bool (*)(const std::string&, const std::string&);

// `outputFile` and `errorFile` hold the "Output File" and "Error File"
// values; each one that is set is expanded by `expand` and, when relative,
// taken from `exeFolder` if its folder is there (resolveFromExeFolder;
// `outputHidden` and `errorHidden` keep the trace from naming it). When both
// then name one file (`sameFile`), `errorFile` becomes the text of
// `outputFile`, which tells the redirection to open it once for both
// streams. Empty: not redirected.
inline void resolveRedirectionFiles(const CodePage& cp, std::string& outputFile, std::string& errorFile,
                                    const std::string& exeFolder, TextExpansion expand, SameFileTest sameFile,
                                    const PathProbe& probe, bool outputHidden, bool errorHidden) {
    if (!outputFile.empty())
        outputFile = resolveFromExeFolder(cp, expand(outputFile), exeFolder, probe, outputHidden, true);
    if (!errorFile.empty())
        errorFile = resolveFromExeFolder(cp, expand(errorFile), exeFolder, probe, errorHidden, true);
    if (!outputFile.empty() && !errorFile.empty() && sameFile(outputFile, errorFile)) errorFile = outputFile;
}

// `cmd` holds the "Cmd" value and becomes its narrow expansion. The value
// is expanded (by `expand`, and by `expandWide` for the wide list) and then
// split by the command line's rules, so a reference that holds blanks gives
// several arguments; the pieces are appended to `arguments` and
// `wideArguments`, empty ones (a quoted "") left out. An empty value
// changes nothing.
inline void expandCmdArguments(const CodePage& cp, std::string& cmd, TextExpansion expand, WideTextExpansion expandWide,
                               std::vector<std::string>& arguments, std::vector<std::u16string>& wideArguments) {
    if (cmd.empty()) return;
    std::vector<std::u16string> widePieces;
    splitArguments(expandWide(cmd), widePieces);
    for (std::u16string& piece : widePieces) {
        if (!piece.empty()) wideArguments.push_back(std::move(piece));
    }
    cmd = expand(cmd);
    std::vector<std::string> pieces;
    splitArguments(cp, cmd, pieces);
    for (std::string& piece : pieces) {
        if (!piece.empty()) arguments.push_back(std::move(piece));
    }
}
