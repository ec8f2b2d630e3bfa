#pragma once
// One start of a Java application as the launcher makes it with a
// class-data archive, in a child process against the machine's HotSpot
// (a process holds one VM at most): the class path option, the archive's
// options, main, the VM's end, the archive finished. For the real-JVM
// tests and the archive benchmark.
#include <cstdint>
#include <string>
#include <vector>

#include "vmhost/class_data_sharing.h"

// JAVA_VERSION of the release file of the JDK that holds `libjvm`.
JavaVersion jdkVersion(const std::string& libjvm);

struct ArchiveStart {
    std::string libjvm;
    std::vector<std::string> classPath;  // jars
    std::string mainClass;               // with "/"
    std::u16string argument;             // main's one argument
    std::string archiveFolder;           // ending in "/"; empty: no archive options
    std::string classLoadLog;            // the VM's class+load log goes there; empty: none
};

// The child's exit code; -1 when it did not exit.
int runArchiveStart(const ArchiveStart& start);
