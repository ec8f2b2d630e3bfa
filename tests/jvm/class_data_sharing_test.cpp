// The class-data archive against the machine's HotSpot: what a start writes,
// what the next one maps, as the VM's class-loading log shows it. Each start
// is a child process (a process holds one VM at most).
#include <gtest/gtest.h>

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
#include "vmhost/class_data_sharing.h"
#include "vmhost/java_main.h"
#include "vmhost/java_vm.h"
#include "vmhost/vm_host.h"

namespace {

namespace fs = std::filesystem;

const Windows1252Decoder cp1252;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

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

// JAVA_VERSION="17.0.15" of the JDK's release file.
JavaVersion realVersion() {
    const std::string release = readAll(fs::path(KESTO_LIBJVM).parent_path().parent_path().parent_path() / "release");
    const std::size_t at = release.find("JAVA_VERSION=\"");
    JavaVersion version;
    if (at != std::string::npos) version.parse(CodePage::singleByte(), release.substr(at + 14, 16), 0);
    return version;
}

ArchivePlan* planAtExit;
void JNICALL finishAtExit(jint) {
    PosixFiles files;
    finishArchive(*planAtExit, files);
}

struct Start {
    int exitCode = -1;
    std::string classLoads;  // the VM's class+load log
};

class ClassDataSharing : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kesto-cds-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
        fs::create_directory(archiveFolder());
        version = realVersion();
        ASSERT_NE(archiveSupport(version), ArchiveSupport::None) << "the JDK's release file gives no version";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string archiveFolder() const { return folder + "archives/"; }

    // One start as the launcher makes it: the class path option, the
    // archive's options, the application's own; main; the VM's end; the
    // archive finished.
    Start start(const std::vector<std::string>& classPath, const char* mainClass, std::u16string argument = u"0") {
        std::string option = "-Djava.class.path=";
        std::uint64_t digest = kArchiveDigestStart;
        for (const std::string& entry : classPath) {
            option += (&entry == &classPath[0] ? "" : ":") + entry;
            digest = stamped(digest, entry);
        }
        const std::string log = folder + "load.log";
        fs::remove(log);
        const pid_t child = fork();
        if (child == 0) {
            VmHost vm;
            void* library = dlopen(KESTO_LIBJVM, RTLD_NOW | RTLD_GLOBAL);
            if (!library) _exit(90);
            vm.createJavaVm = reinterpret_cast<CreateJavaVmFunction>(dlsym(library, "JNI_CreateJavaVM"));
            vm.getDefaultJavaVmInitArgs =
                reinterpret_cast<GetDefaultJavaVmInitArgsFunction>(dlsym(library, "JNI_GetDefaultJavaVMInitArgs"));
            vm.vmOptions = {option};
            PosixFiles files;
            planArchive(vm.archive, archiveSupport(version), archiveFolder(), archiveName(version, digest), getpid(), files,
                        vm.vmOptions);
            vm.vmOptions.push_back("-Xlog:class+load=info:file=" + log);
            planAtExit = &vm.archive;
            vm.exitHook = finishAtExit;
            vm.mainClass = mainClass;
            RecordingMainHost host{cp1252};
            std::uint32_t code = 99;
            std::thread thread([&] { code = javaMainThread(vm, {argument}, host); });
            thread.join();
            destroyVm(vm);
            finishArchive(vm.archive, files);
            _exit(static_cast<int>(code));
        }
        Start result;
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        result.classLoads = readAll(log);
        return result;
    }

    std::vector<std::string> archives() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(archiveFolder())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static bool mapped(const Start& s, const char* className) {
        return s.classLoads.find(std::string(className) + " source: shared objects file (top)") != std::string::npos;
    }

    std::string folder;
    JavaVersion version;
    const std::string jar = KESTO_FIXTURE_JARS "/main.jar";
};

TEST_F(ClassDataSharing, TheFirstStartWritesTheArchiveAndTheNextMapsIt) {
    Start first = start({jar}, "fixture/ExitMain");
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_NE(first.classLoads.find("fixture.ExitMain source: "), std::string::npos) << first.classLoads;
    EXPECT_FALSE(mapped(first, "fixture.ExitMain"));
    const std::vector<std::string> written = archives();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(fs::path(written[0]).extension(), ".jsa");

    Start next = start({jar}, "fixture/ExitMain");
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_TRUE(mapped(next, "fixture.ExitMain")) << next.classLoads.substr(0, 2000);
    EXPECT_EQ(archives(), written);
}

// System.exit ends the process inside the VM: the VM's exit hook makes the
// archive of what it wrote by then.
TEST_F(ClassDataSharing, AnApplicationThatCallsExitLeavesItsArchive) {
    Start first = start({jar}, "fixture/ExitMain", u"3");
    ASSERT_EQ(first.exitCode, 3);
    ASSERT_EQ(archives().size(), 1u);
    Start next = start({jar}, "fixture/ExitMain", u"4");
    EXPECT_EQ(next.exitCode, 4);
    EXPECT_TRUE(mapped(next, "fixture.ExitMain"));
}

TEST_F(ClassDataSharing, AnotherClassPathGetsANewArchiveThatReplacesTheOld) {
    ASSERT_EQ(start({jar}, "fixture/ExitMain").exitCode, 0);
    const std::vector<std::string> old = archives();
    ASSERT_EQ(old.size(), 1u);

    const std::vector<std::string> longer = {jar, KESTO_FIXTURE_JARS "/nomain.jar"};
    Start first = start(longer, "fixture/ExitMain");
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_FALSE(mapped(first, "fixture.ExitMain"));
    const std::vector<std::string> now = archives();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now, old);
    EXPECT_TRUE(mapped(start(longer, "fixture/ExitMain"), "fixture.ExitMain"));
}

// The VM refuses a damaged archive and starts without it; the application
// runs as it would with none.
TEST_F(ClassDataSharing, ACorruptArchiveLeavesTheStartWorking) {
    ASSERT_EQ(start({jar}, "fixture/ExitMain").exitCode, 0);
    ASSERT_EQ(archives().size(), 1u);
    const std::string archive = archiveFolder() + archives()[0];
    const std::string content = readAll(archive);
    for (std::size_t at : {std::size_t{0}, content.size() / 2}) {
        std::string damaged = content;
        for (std::size_t i = at; i < at + 64 && i < damaged.size(); ++i) damaged[i] = static_cast<char>(~damaged[i]);
        std::ofstream(archive, std::ios::binary) << damaged;
        Start s = start({jar}, "fixture/ExitMain", u"5");
        EXPECT_EQ(s.exitCode, 5) << at;
        EXPECT_NE(s.classLoads.find("fixture.ExitMain source: "), std::string::npos) << at;
    }
}

}  // namespace
