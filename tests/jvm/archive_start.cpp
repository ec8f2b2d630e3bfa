#include "jvm/archive_start.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "jvm/windows_1252.h"
#include "support/recording_main_host.h"
#include "vmhost/java_main.h"
#include "vmhost/java_vm.h"
#include "vmhost/vm_host.h"

namespace {

namespace fs = std::filesystem;

// The file system as the launcher's Windows glue uses it, in POSIX calls.
class PosixFiles final : public ArchiveFiles {
public:
    bool exists(const std::string& path) override { return access(path.c_str(), F_OK) == 0; }
    bool canWrite(const std::string& path, const std::string&) override {
        int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (file < 0) return false;
        close(file);
        unlink(path.c_str());
        return true;
    }
    bool replace(const std::string& from, const std::string& to) override {
        return std::rename(from.c_str(), to.c_str()) == 0;
    }
    void removeOthers(const std::string& folder, const std::string& keep) override {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().string() != keep) unlink(entry.path().c_str());
        }
    }
    void remove(const std::string& path) override { unlink(path.c_str()); }
};

// What the launcher's glue digests: each path with its size and write time.
std::uint64_t stamped(std::uint64_t digest, const std::string& path) {
    struct stat data {};
    stat(path.c_str(), &data);
    const std::uint64_t stamp[2] = {static_cast<std::uint64_t>(data.st_size),
                                    static_cast<std::uint64_t>(data.st_mtim.tv_sec)};
    digest = archiveDigest(digest, path.c_str(), path.size() + 1);
    return archiveDigest(digest, stamp, sizeof stamp);
}

ArchivePlan* planAtExit;
void JNICALL finishAtExit(jint) {
    PosixFiles files;
    finishArchive(*planAtExit, files);
}

[[noreturn]] void runChild(const ArchiveStart& start) {
    VmHost vm;
    void* library = dlopen(start.libjvm.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library) _exit(90);
    vm.createJavaVm = reinterpret_cast<CreateJavaVmFunction>(dlsym(library, "JNI_CreateJavaVM"));
    vm.getDefaultJavaVmInitArgs =
        reinterpret_cast<GetDefaultJavaVmInitArgsFunction>(dlsym(library, "JNI_GetDefaultJavaVMInitArgs"));
    std::string option = "-Djava.class.path=";
    std::uint64_t digest = stamped(kArchiveDigestStart, start.libjvm);
    for (const std::string& entry : start.classPath) {
        option += (&entry == &start.classPath[0] ? "" : ":") + entry;
        digest = stamped(digest, entry);
    }
    vm.vmOptions = {option};
    PosixFiles files;
    if (!start.archiveFolder.empty()) {
        const JavaVersion version = jdkVersion(start.libjvm);
        planArchive(vm.archive, archiveSupport(version), start.archiveFolder, archiveName(version, digest), getpid(),
                    files, vm.vmOptions);
        planAtExit = &vm.archive;
        vm.exitHook = finishAtExit;
    }
    if (!start.classLoadLog.empty()) vm.vmOptions.push_back("-Xlog:class+load=info:file=" + start.classLoadLog);
    vm.mainClass = start.mainClass;
    const Windows1252Decoder cp1252;
    RecordingMainHost host{cp1252};
    std::uint32_t code = 99;
    std::thread thread([&] { code = javaMainThread(vm, {start.argument}, host); });
    thread.join();
    destroyVm(vm);
    finishArchive(vm.archive, files);
    _exit(static_cast<int>(code));
}

}  // namespace

JavaVersion jdkVersion(const std::string& libjvm) {
    std::ifstream in(fs::path(libjvm).parent_path().parent_path().parent_path() / "release");
    std::stringstream content;
    content << in.rdbuf();
    const std::string release = content.str();
    const std::size_t at = release.find("JAVA_VERSION=\"");
    JavaVersion version;
    if (at != std::string::npos) version.parse(CodePage::singleByte(), release.substr(at + 14, 16), 0);
    return version;
}

int runArchiveStart(const ArchiveStart& start) {
    const pid_t child = fork();
    if (child == 0) runChild(start);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}
