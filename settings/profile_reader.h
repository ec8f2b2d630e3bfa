#pragma once
// Reading one key of an INI file by the system's private-profile rules.
#include <string>
#include <vector>

// The value of `key` in `section` of `file`; empty when the file, the
// section or the key does not exist. Any length is read whole.
std::string readProfileString(const std::string& file, const std::string& section, const std::string& key);

// The file layer as the settings logic sees it: asked anew for every key,
// since nothing read from a settings file is kept.
class ProfileReader {
public:
    virtual ~ProfileReader() = default;
    virtual std::string read(const std::string& file, const std::string& section, const std::string& key) const = 0;
    // The lines of `section` in `file` as the system gives them ("NAME=value",
    // in the file's order); none when the file or the section does not exist.
    // Only for sections whose every key is the reader's to interpret.
    virtual std::vector<std::string> readSection(const std::string&, const std::string&) const { return {}; }
};

// The reader the launcher uses: readProfileString for every key in a
// section that the file has; a key in a section the system did not list
// for the file, as it is now (same size and last-write time), is not set,
// without a read. Main thread only.
const ProfileReader& systemProfileReader();
// To be called after the launcher has written a settings file, or waited
// for the user (who may have changed one): the next read asks the system
// for the file's sections again.
void settingsFileWritten();

// readProfileString for every key, nothing skipped.
const ProfileReader& plainProfileReader();
class SectionLister;
// GetPrivateProfileSectionNamesA, read whole.
const SectionLister& systemSectionLister();
