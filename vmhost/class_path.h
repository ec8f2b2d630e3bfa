#pragma once
// Class-path wildcards as Java's own launcher knows them: the VM does not
// expand "lib\*", so the launcher does, before the class path reaches it.
#include <string>
#include <vector>

#include "base/code_page.h"

// The names of the files (not folders) in one folder.
class FolderReader {
public:
    virtual ~FolderReader() = default;
    // `folder` is empty for the working directory, else it ends in "\" or
    // "/". No names when the folder cannot be read.
    virtual std::vector<std::string> fileNames(const std::string& folder) const = 0;
};

// The folder reader over the file system (Win32 glue).
const FolderReader& systemFolderReader();

// True when `entry` is exactly "*" or ends in "\*" or "/*"; `folder` is then
// the entry without its "*".
bool isClassPathWildcard(const CodePage& cp, const std::string& entry, std::string& folder);

// `classPath` (entries separated by ";") with every wildcard entry replaced
// by the folder's .jar and .JAR files, sorted by name, joined by ";"; a
// wildcard without a match disappears, every other entry stays as written.
// The reader is asked only for wildcard entries.
std::string expandClassPathWildcards(const CodePage& cp, const std::string& classPath, const FolderReader& reader);

// The first entry of `classPath` (entries separated by ";") that names a
// jar: its name ends in ".jar", in any case. Empty when none does.
std::string firstJarEntry(const CodePage& cp, const std::string& classPath);
