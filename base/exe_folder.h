#pragma once
// Relative paths of the settings are taken from the exe's folder, never
// from the working directory: a file association starts the exe in the
// document's folder, where anyone may have left a "lib\app.jar" or a
// "splash.bmp" of their own.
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

// A ";"-separated list with every entry resolved from `prefix` (put before
// it with a "\") that is relative once `expand` has been applied to it
// alone; `expand` only decides, the entry itself is kept as written. Empty
// entries and the separators stay as they are.
using PathExpansion = std::string (*)(const std::string&);
std::string resolvePathList(const CodePage& cp, const std::string& list, const std::string& prefix,
                            PathExpansion expand);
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
