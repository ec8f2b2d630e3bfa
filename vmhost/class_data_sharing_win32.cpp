#include "vmhost/class_data_sharing.h"

#include <windows.h>

#include <cstring>

#include "base/environment_variable.h"
#include "base/system_code_page.h"
#include "base/trace.h"
#include "base/win32/glue_handles.h"
#include "runtime/runtime_fallback.h"
#include "runtime/system_runtime_search.h"
#include "settings/settings_location.h"
#include "settings/start_settings.h"
#include "vmhost/vm_host.h"
#include "vmhost/vm_options.h"

namespace {

// An application archive of a few thousand classes takes some tens of
// megabytes; a disk with less room left is taken as full.
constexpr ULONGLONG kArchiveRoom = 128ull << 20;

class SystemArchiveFiles final : public ArchiveFiles {
public:
    bool exists(const std::string& path) override { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    bool canWrite(const std::string& path, const std::string& folder) override {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        CloseHandle(file);
        ULARGE_INTEGER room;
        return GetDiskFreeSpaceExA(folder.c_str(), &room, nullptr, nullptr) && room.QuadPart >= kArchiveRoom;
    }
    bool replace(const std::string& from, const std::string& to) override {
        return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    }
    void removeOthers(const std::string& folder, const std::string& keep) override {
        std::string path = folder;
        path += '*';
        WIN32_FIND_DATAA data;
        UniqueFindHandle find(FindFirstFileA(path.c_str(), &data));
        if (!find) return;
        do {
            // The archive's folder holds files only. A file open in another
            // start (its VM reads or writes it) is not deleted.
            if (std::strcmp(data.cFileName, keep.c_str() + folder.size()) == 0) continue;
            path.replace(folder.size(), std::string::npos, data.cFileName);
            DeleteFileA(path.c_str());
        } while (FindNextFileA(find.get(), &data));
    }
    void remove(const std::string& path) override { DeleteFileA(path.c_str()); }
};

// The path, then its size and last write time (zero when it is missing).
std::uint32_t stamped(std::uint32_t digest, const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    digest = archiveDigest(digest, path.c_str(), path.size() + 1);
    return archiveDigest(digest, &data.ftLastWriteTime, sizeof(FILETIME) + 2 * sizeof(DWORD));
}

// The plan the VM writes for, when the application ends it with System.exit.
ArchivePlan* planAtExit;

void JNICALL finishAtExit(jint) { finishClassDataSharing(*planAtExit); }

}  // namespace

void addClassDataSharing(VmHost& vm, const StartSettings& settings, const std::string& vmLibraryPath,
                         const std::string& classPath) {
    const CodePage& cp = systemCodePage();
    JavaVersion version;
    std::string text = runtimeHome(cp, vmLibraryPath);
    text.append("\\release");
    std::string release;
    // JAVA_VERSION is among the first lines of the file.
    if (readSystemFileStart(text, 4096, release)) version.parse(cp, releaseVersion(cp, release), 0);
    const std::string localAppData = environmentVariable("LOCALAPPDATA");
    // The runtime's own archive lies beside its VM library: an application
    // archive is layered on it, and a runtime without one has none.
    text = vmLibraryPath;
    text.resize(text.rfind('\\') + 1);
    text.append("classes.jsa");
    const ArchiveSupport support = archiveSupport(version);
    if (support == ArchiveSupport::None || localAppData.empty() || parametersShareClasses(settings.vmParameters.value) ||
        GetFileAttributesA(text.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (tracing()) trace("class data sharing", "none for this runtime, LOCALAPPDATA or VM parameters");
        return;
    }
    // Under the local (not roaming) application data, a folder named as the
    // per-user settings file.
    std::string folder = userSettingsFilePath(settings, true, localAppData);
    folder.resize(folder.size() - 4);
    CreateDirectoryA(folder.c_str(), nullptr);
    folder += '\\';
    std::uint32_t digest = stamped(kArchiveDigestStart, vmLibraryPath);
    // ';' is no trail byte of any double-byte code page.
    for (std::size_t from = 0, i = 0; i <= classPath.size(); ++i) {
        if (i == classPath.size() || classPath[i] == ';') {
            text.assign(classPath.data() + from, i - from);
            digest = stamped(digest, text);
            from = i + 1;
        }
    }
    SystemArchiveFiles files;
    planArchive(vm.archive, support, folder, archiveName(version, digest), GetCurrentProcessId(), files, vm.vmOptions);
    if (!vm.archive.written.empty()) {
        planAtExit = &vm.archive;
        vm.archiveAtExit = finishAtExit;
    }
}

void finishClassDataSharing(ArchivePlan& plan) {
    SystemArchiveFiles files;
    finishArchive(plan, files);
}
