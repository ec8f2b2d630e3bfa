#pragma once
// Relative paths of the settings are taken from the exe's folder first: a
// file association starts the exe in the document's folder, where anyone
// may have left a "lib\app.jar" or a "splash.bmp" of their own, so what is
// beside the exe always wins. Only a path that is not there comes from the
// working directory, as shortcuts with a "Start in" folder expect.
#include <string>

#include "base/code_page.h"

// The folder of the exe at `modulePath`, without a trailing "\"; empty when
// the path has no "\" (then nothing is resolved).
std::string exeFolderOf(const CodePage& cp, const std::string& modulePath);

// Not rooted: neither "\..." nor "/..." (a root, a UNC path) nor a drive
// designator "X:...". An empty path is not relative.
bool isRelativePath(const std::string& path);

// `path` taken from `folder`: folder + "\" + path when it is relative and
// `folder` is not empty, else unchanged.
std::string resolveFromFolder(const std::string& path, const std::string& folder);

// Where a relative path of the settings is looked for first.
class PathProbe {
public:
    // Whether a file-system search for exactly this path finds an entry.
    virtual bool fileExists(const std::string& path) const = 0;

protected:
    ~PathProbe() = default;
};

// A relative `path` is the exe's folder's (`folder`) when it is there (for
// a file to be written, `ofFile`: when its folder is), else left relative,
// for the working directory, where applications that relied on it keep
// finding their files; the trace says which (without the path when
// `hidden`). A rooted path, also one that named %KESTO_EXE_DIR%, never
// falls back.
std::string resolveFromExeFolder(const CodePage& cp, const std::string& path, const std::string& folder,
                                 const PathProbe& probe, bool hidden = false, bool ofFile = false);

// A ";"-separated list with every entry resolved by resolveFromExeFolder
// that is relative once `expand` has been applied to it alone; taken from
// the exe's folder, it gets `prefix` (the folder or a reference to it) put
// before it with a "\". `expand` only decides, the entry itself is kept as
// written. Empty entries and the separators stay as they are.
using PathExpansion = std::string (*)(const std::string&);
std::string resolvePathList(const CodePage& cp, const std::string& list, const std::string& prefix,
                            const std::string& folder, PathExpansion expand, const PathProbe& probe,
                            bool hidden = false);
// The identity, for lists that are already expanded.
std::string pathAsWritten(const std::string& path);

// ---- Win32 glue ------------------------------------------------------------

class Reporter;

// The full path of the executable file. Reports a failure
// (IDS_WINDOWS_EXCEPTION with IDS_MODULE_PATH_FAILED and the last error) and
// answers false; `path` is then empty. A folder whose name holds a ";" or a
// character outside the ANSI code page is given by its short name; without
// one, IDS_FOLDER_UNUSABLE names it and the answer is false.
bool getModulePath(const Reporter& reporter, std::string& path);
// `path` (a file or folder that exists) made fit for a ";"-separated list:
// by its short name when it holds a ";". Without one, IDS_FOLDER_UNUSABLE
// names its folder and the answer is false.
bool listablePath(const Reporter& reporter, std::string& path);
// The folder of the exe at `modulePath` (exeFolderOf), also set as
// KESTO_EXE_DIR so that settings can refer to the application's folder.
std::string publishExeFolder(const std::string& modulePath);
// Makes the folder of `modulePath` the working directory; failures are silent.
void setWorkingDirectory(const std::string& modulePath);
// fileSearchFinds.
const PathProbe& systemPathProbe();
