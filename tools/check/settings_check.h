#pragma once
// The checks of one application's settings: names the launcher does not
// read, values it does not take as probably meant, files that are not
// there, and the main class missing from the class path. Plain values in,
// findings out; the files are asked through AppFiles.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/check/app_files.h"

enum class Severity {
    Note,     // worth knowing; changes nothing
    Warning,  // the launcher will not do what the settings probably mean
    Error,    // the start fails, or no runtime can ever be chosen
};

struct Finding {
    Severity severity = Severity::Note;
    std::string file;      // "run.ini", or the exe for its embedded block
    std::size_t line = 0;  // 0 when unknown
    std::string section;   // empty for the file as a whole
    std::string key;       // empty for a section as a whole
    std::string message;
};

struct CheckSubject {
    std::string settingsName;  // the settings file as reports name it
    std::string settingsText;  // its bytes
    bool hasBlock = false;     // the embedded block was deciphered
    std::string blockName;     // the block as reports name it
    std::string blockText;     // its text, UTF-8 with "\r\n" line ends
    // An exe that carries the application's jar after its image: the
    // launcher puts the exe first on the class path and, without "Main
    // Class", takes the Main-Class of the jar's manifest.
    bool carriesJar = false;
    std::string exeName;         // the exe, relative to the application folder; empty without one
    std::uint16_t exeMachine = 0;  // its PE machine (0x14C, 0x8664); 0 when unknown: both are checked
    std::string jarMainClass;    // that manifest's Main-Class; empty when none
    std::string noJarMainClass;  // why there is none
};

std::vector<Finding> checkSettings(const CheckSubject& subject, const AppFiles& files);

// 0 without warnings and errors, 1 with warnings, 2 with errors.
int exitCodeFor(const std::vector<Finding>& findings);

// The distance between two names, letter case, blanks and "_" ignored.
std::size_t nameDistance(const std::string& a, const std::string& b);
// The candidate nearest to `name` when it is near enough to be a likely
// misspelling; empty when none is.
std::string nearestName(const std::string& name, const std::vector<std::string>& candidates);
