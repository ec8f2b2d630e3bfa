#pragma once
// A class-data archive kept for each application and runtime, so that later
// starts map the application's classes instead of loading and verifying
// them again. Nothing here may fail a start: whatever goes wrong, the VM is
// started as without an archive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/java_version.h"

// What the runtime can do with an application archive.
enum class ArchiveSupport : unsigned char {
    None,           // before 13, or a version not known: no options
    WrittenAtExit,  // 13 to 18: written at the end of one start, named to the next
    AutoCreated,    // 19 on: one option maps it and writes it again when refused
};

// By the feature version of the runtime's "release" file (1.8.0 is 8).
ArchiveSupport archiveSupport(const JavaVersion& version);

// FNV-1a continued over `size` bytes: the same on every build and machine;
// 32 bits tell one application's few runtimes and class paths apart.
constexpr std::uint32_t kArchiveDigestStart = 2166136261u;
std::uint32_t archiveDigest(std::uint32_t digest, const void* bytes, std::size_t size);
// "<version>-<8 hex digits of the digest>": the file name of the archive
// without ".jsa". The digest covers what the VM checks an archive against
// (the runtime, the class path, the stamps of its jars), so that a changed
// one gets a new archive instead of one the VM refuses.
std::string archiveName(const JavaVersion& version, std::uint32_t digest);

// Whether the application's own "Virtual Machine Parameters" already speak
// of class sharing (-Xshare, any archive option, the ahead-of-time cache):
// then the launcher adds nothing, as some of them stop the VM beside its
// options.
bool parametersShareClasses(const std::string& parameters);

// What the archive asks of the file system.
class ArchiveFiles {
public:
    virtual bool exists(const std::string& path) = 0;
    // Whether a file can be created at `path` in `folder` now (none is left
    // behind) and the disk holds room for an archive.
    virtual bool canWrite(const std::string& path, const std::string& folder) = 0;
    // Renames `from` to `to` in one step, replacing `to`.
    virtual bool replace(const std::string& from, const std::string& to) = 0;
    // Deletes every file of `folder` but `keep`; one in use (being read or
    // written by another start) stays.
    virtual void removeOthers(const std::string& folder, const std::string& keep) = 0;
    virtual void remove(const std::string& path) = 0;

protected:
    ~ArchiveFiles() = default;
};

struct ArchivePlan {
    std::string folder;   // the application's archive folder, ending in a separator
    std::string archive;  // the archive's path; empty: none kept
    std::string written;  // what the VM writes at its end; empty: nothing to rename
};

// Appends the options of this start to `options` (before the application's
// own VM parameters, which win): with the archive `folder` + `name` +
// ".jsa" in place, the one that maps it; without it, the one that makes
// the VM write it under this start's own temporary name, so that no start
// ever reads another's half-written file. Nothing is added when the
// runtime cannot keep an archive or no file can be written there. Traces
// the choice.
void planArchive(ArchivePlan& plan, ArchiveSupport support, const std::string& folder, const std::string& name,
                 std::uint32_t processId, ArchiveFiles& files, std::vector<std::string>& options);
// Once the VM has ended (or is ending): the file it wrote becomes the
// archive in one step and the application's older archives go. Runs once.
void finishArchive(ArchivePlan& plan, ArchiveFiles& files);

// ---- Win32 glue ------------------------------------------------------------

struct StartSettings;
struct VmHost;

// With "Class Data Sharing" set to "auto", right after the class path
// option: the runtime's version from its "release" file, the archive folder
// named as the per-user file under LOCALAPPDATA, and the options of
// `vm.archive`. When this start writes the archive, `vm.archiveAtExit` finishes
// it on System.exit.
void addClassDataSharing(VmHost& vm, const StartSettings& settings, const std::string& vmLibraryPath,
                         const std::string& classPath);
// finishArchive on the system's file system.
void finishClassDataSharing(ArchivePlan& plan);
