// The jar reader on archives as tools write them and as they break.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_folder.h"
#include "tools/check/module_descriptor.h"
#include "tools/common/jar_manifest.h"
#include "tools/common/zip_directory.h"

namespace {

ZipResult namesOf(const std::string& archive, std::vector<std::string>& names) {
    std::string error;
    return readZipEntryNames(
        archive.size(),
        [&](std::uint64_t offset, std::size_t length, std::string& out) {
            if (offset > archive.size()) return false;
            out = archive.substr(static_cast<std::size_t>(offset), length);
            return true;
        },
        names, error);
}

void set16(std::string& b, std::size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

const std::vector<std::string> kNames = {"META-INF/MANIFEST.MF", "app/Main.class", "app/util/Text.class"};
const std::string kJar = zipArchive(kNames);
const std::size_t kEnd = kJar.size() - 22;  // the end record of kJar

struct Row {
    const char* name;
    std::string archive;
    ZipResult result;
};

std::string withEnd16(std::size_t at, unsigned v) {
    std::string b = kJar;
    set16(b, kEnd + at, v);
    return b;
}

const Row kRows[] = {
    {"Plain", kJar, ZipResult::Read},
    {"WithComment", zipArchive(kNames, "built by hand; PK\x05\x06 inside the comment"), ZipResult::Read},
    {"AfterAnExe", std::string(5000, 'M') + kJar, ZipResult::Read},
    {"Empty", zipArchive({}), ZipResult::Read},
    {"NoDirectory", "just text, long enough to be searched for a record", ZipResult::NotZip},
    {"TooShort", "PK", ZipResult::NotZip},
    {"Zip64Count", withEnd16(10, 0xFFFF), ZipResult::Zip64},
    {"CountAboveDirectory", withEnd16(10, 200), ZipResult::Malformed},
    {"DirectoryLargerThanFile", withEnd16(14, 0x7FFF), ZipResult::Malformed},
    {"MultiPart", withEnd16(4, 1), ZipResult::Malformed},
    {"CutDirectory", kJar.substr(0, kEnd - 30) + kJar.substr(kEnd), ZipResult::Malformed},
};

TEST(ZipDirectory, ReadsNamesAndRefusesWhatDoesNotHoldTogether) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> names;
        ZipResult result = namesOf(row.archive, names);
        EXPECT_EQ(static_cast<int>(result), static_cast<int>(row.result));
        if (result != ZipResult::Read) EXPECT_TRUE(names.empty());
    }
    std::vector<std::string> names;
    ASSERT_EQ(namesOf(std::string(5000, 'M') + kJar, names), ZipResult::Read);
    EXPECT_EQ(names, kNames);
}

// A name whose recorded length runs past the directory's end.
TEST(ZipDirectory, ANameRunningPastTheDirectoryIsRefused) {
    std::string b = kJar;
    std::size_t central = b.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    set16(b, central + 28, 0xFFF0);
    std::vector<std::string> names;
    EXPECT_EQ(namesOf(b, names), ZipResult::Malformed);
}

#ifdef KESTO_MODULE_JAR
std::string fileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A modular jar as javac and the JDK's jar tool make it: module-info.class
// deflated, its ModuleMainClass added by "jar --main-class"; and a module
// folder's descriptor, which names no main class.
TEST(ModuleDescriptors, OfARealJarAndModuleFolder) {
    const std::string jar = fileBytes(KESTO_MODULE_JAR);
    ASSERT_FALSE(jar.empty());
    std::string classFile, error;
    ASSERT_EQ(readZipEntry(
                  jar.size(),
                  [&](std::uint64_t offset, std::size_t length, std::string& out) {
                      if (offset > jar.size()) return false;
                      out = jar.substr(static_cast<std::size_t>(offset), length);
                      return true;
                  },
                  "module-info.class", 1 << 20, classFile, error),
              ZipResult::Read)
        << error;
    ModuleDescriptor module;
    ASSERT_TRUE(readModuleDescriptor(classFile, module));
    EXPECT_EQ(module.name, "kesto.app");
    EXPECT_EQ(module.mainClass, "kesto.app.Main");

    ASSERT_TRUE(readModuleDescriptor(fileBytes(KESTO_MODULE_FOLDER "/module-info.class"), module));
    EXPECT_EQ(module.name, "kesto.plain");
    EXPECT_EQ(module.mainClass, "");
    // Cut short, it is no descriptor.
    EXPECT_FALSE(readModuleDescriptor(classFile.substr(0, classFile.size() / 2), module));
}
#endif

// Damaged deflate data is refused, never read past.
TEST(ModuleDescriptors, InflateRefusesDamagedData) {
    std::string out;
    // A stored block of "hi", then the same with a wrong length check and a fixed block cut short.
    EXPECT_TRUE(tools::inflateRaw(std::string("\x01\x02\x00\xFD\xFFhi", 7), 100, out));
    EXPECT_EQ(out, "hi");
    EXPECT_FALSE(tools::inflateRaw(std::string("\x01\x02\x00\xFD\xFEhi", 7), 100, out));
    EXPECT_FALSE(tools::inflateRaw(std::string("\x01\x02\x00\xFD\xFFhi", 7), 1, out));
    EXPECT_FALSE(tools::inflateRaw(std::string("\x03", 1), 100, out));
    EXPECT_FALSE(tools::inflateRaw(std::string("\x07", 1), 100, out));
}

}  // namespace
