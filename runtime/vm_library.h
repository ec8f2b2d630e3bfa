#pragma once
// Which VM library of a Java runtime folder is taken for a JVM type.
#include <string>

#include "runtime/jvm_type.h"

// Asks whether a file exists. Exists means a file-system search for exactly
// that path finds an entry.
class FileProbe {
public:
    virtual ~FileProbe() = default;
    virtual bool exists(const std::string& path) = 0;
};

struct VmLibrary {
    std::string path;     // the runtime folder followed by the sub-path; empty when none fits
    bool server = false;  // the path is the server VM

    bool found() const { return !path.empty(); }
};

// The first acceptable VM library of `folder` (which ends in "\"):
// Server takes only "bin\server\jvm.dll"; FavorServer tries it first;
// then client, classic, hotspot, server and jrockit in that order.
VmLibrary selectVmLibrary(FileProbe& files, const std::string& folder, JvmType type);
