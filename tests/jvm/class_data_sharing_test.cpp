// The class-data archive against the machine's HotSpot: what a start writes,
// what the next one maps, as the VM's class-loading log shows it. Each start
// is a child process (a process holds one VM at most).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "jvm/archive_start.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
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
        version = jdkVersion(KESTO_LIBJVM);
        ASSERT_NE(archiveSupport(version), ArchiveSupport::None) << "the JDK's release file gives no version";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string archiveFolder() const { return folder + "archives/"; }

    Start start(const std::vector<std::string>& classPath, const char* mainClass, std::u16string argument = u"0") {
        const std::string log = folder + "load.log";
        fs::remove(log);
        Start result;
        result.exitCode = runArchiveStart({KESTO_LIBJVM, classPath, mainClass, argument, archiveFolder(), log});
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
    for (std::size_t at : {std::size_t{0}, std::size_t{100}, content.size() / 2}) {
        std::string damaged = content;
        for (std::size_t i = at; i < at + 64 && i < damaged.size(); ++i) damaged[i] = static_cast<char>(~damaged[i]);
        std::ofstream(archive, std::ios::binary) << damaged;
        Start s = start({jar}, "fixture/ExitMain", u"5");
        EXPECT_EQ(s.exitCode, 5) << at;
        EXPECT_NE(s.classLoads.find("fixture.ExitMain source: "), std::string::npos) << at;
    }
}

}  // namespace
