#pragma once
// Which VM library of a Java runtime folder is taken for a JVM type.
#include <string>

#include "settings/jvm_type.h"

// Asks whether a file exists. Exists means a file-system search for exactly
// that path finds an entry.
class FileProbe {
public:
    virtual ~FileProbe() = default;
    virtual bool exists(const std::string& path) = 0;
    // Whether the existing library at `path` is built for this process's
    // architecture: one of the other can never be loaded.
    virtual bool matchesArchitecture(const std::string&) { return true; }
};

struct VmLibrary {
    std::string path;     // the runtime folder followed by the sub-path; empty when none fits
    bool server = false;  // the path is the server VM

    bool found() const { return !path.empty(); }
};

// The first acceptable VM library of `folder` (which ends in "\"):
// Server takes only "bin\server\jvm.dll"; FavorServer tries it first;
// then client, classic, hotspot, server and jrockit in that order. A library
// of the other architecture counts as absent.
VmLibrary selectVmLibrary(FileProbe& files, const std::string& folder, JvmType type);
