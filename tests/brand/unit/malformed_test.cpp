// kesto-brand on damaged or degenerate images, each a small variation of
// the synthetic image: a refusal with exit code 3 and no file at all, or,
// where the loader takes the layout, an output that reads back whole.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "brand_support.h"
#include "tools/brand/brand_command.h"
#include "tools/brand/pe_image.h"
#include "tools/brand/version_info.h"

namespace {

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/kesto-brand-malformed-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* e = readdir(dir))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
            closedir(dir);
        }
        return out;
    }
    std::string path;
};

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t sectionField(size_t section, size_t offset) { return kSyntheticSections + 40 * section + offset; }
enum { VirtualSize = 8, VirtualAddress = 12, RawSize = 16, RawPointer = 20 };

// A resource tree in which every entry of three levels of 30 reaches one
// data entry: 27,000 resources from a few hundred bytes of tables.
void shareOneDataEntry(Bytes& f) {
    size_t rsrc = peek32(f, sectionField(1, RawPointer));
    Bytes tree;
    for (uint32_t level = 0; level < 3; ++level) {
        size_t table = tree.size();
        tree.resize(table + 16 + 30 * 8, 0);
        poke16(tree, table + 14, 30);
        uint32_t next = uint32_t(table + 16 + 30 * 8);
        for (uint32_t i = 0; i < 30; ++i) {
            poke32(tree, table + 16 + 8 * i, i + 1);
            poke32(tree, table + 20 + 8 * i, level < 2 ? (next | 0x80000000u) : next);
        }
    }
    size_t data = tree.size();
    tree.resize(data + 16, 0);
    poke32(tree, data, 0x1000);  // the bytes of .text
    poke32(tree, data + 4, 0x200);
    ASSERT_LE(tree.size(), size_t(peek32(f, sectionField(1, RawSize))));
    std::copy(tree.begin(), tree.end(), f.begin() + std::ptrdiff_t(rsrc));
    poke32(f, kSyntheticDirectories + 8 * 2 + 4, uint32_t(tree.size()));
}

// One type with a long name over 30 names that all reach one small
// resource: each resource carries the type's name, 30 copies of 400 bytes.
void shareOneTypeName(Bytes& f) {
    size_t rsrc = peek32(f, sectionField(1, RawPointer));
    Bytes tree(722, 0);
    poke16(tree, 12, 1);                // root: one named entry
    poke32(tree, 16, 320 | 0x80000000u);  // its name at 320
    poke32(tree, 20, 24 | 0x80000000u);
    poke16(tree, 24 + 14, 30);
    for (uint32_t i = 0; i < 30; ++i) {
        poke32(tree, 24 + 16 + 8 * i, i + 1);
        poke32(tree, 24 + 20 + 8 * i, 280 | 0x80000000u);
    }
    poke16(tree, 280 + 14, 1);
    poke32(tree, 280 + 16, 1033);
    poke32(tree, 280 + 20, 304);
    poke32(tree, 304, 0x1000);
    poke32(tree, 304 + 4, 0x10);
    poke16(tree, 320, 200);
    for (size_t i = 0; i < 200; ++i) poke16(tree, 322 + 2 * i, 'T');
    ASSERT_LE(tree.size(), size_t(peek32(f, sectionField(1, RawSize))));
    std::copy(tree.begin(), tree.end(), f.begin() + std::ptrdiff_t(rsrc));
    poke32(f, kSyntheticDirectories + 8 * 2 + 4, uint32_t(tree.size()));
}

struct Damage {
    const char* what;  // part of the reason given
    std::function<void(Bytes&)> apply;
};

TEST(BrandingMalformedImages, EachIsRefusedWithCodeThreeAndLeavesNoFile) {
    const Damage cases[] = {
        {"SizeOfHeaders runs past the end of the file",
         [](Bytes& f) { poke32(f, kSyntheticOptional + 60, uint32_t(f.size() + 0x10000)); }},
        {"it has no sections",
         [](Bytes& f) {
             poke16(f, kSyntheticFileHeader + 2, 0);
             poke32(f, kSyntheticDirectories + 8 * 2, 0);
             poke32(f, kSyntheticDirectories + 8 * 2 + 4, 0);
         }},
        {"share more data than the file holds", shareOneDataEntry},
        {"share more data than the file holds", shareOneTypeName},
        {"a FileAlignment below 512", [](Bytes& f) { poke32(f, kSyntheticOptional + 36, 0x80); }},
        {"does not start on the section alignment",
         [](Bytes& f) { poke32(f, sectionField(2, VirtualAddress), 0x3010); }},
        {"wraps the address space",
         [](Bytes& f) {
             poke32(f, sectionField(2, VirtualAddress), 0xFFFFF000u);
             poke32(f, sectionField(2, VirtualSize), 0x2000);
         }},
        {"the sections overlap or are out of order", [](Bytes& f) { poke32(f, sectionField(1, VirtualSize), 0x1800); }},
        {"data directory 1 lies past the last section",
         [](Bytes& f) {
             poke32(f, kSyntheticDirectories + 8, 0x4000);
             poke32(f, kSyntheticDirectories + 12, 0x28);
         }},
        {"SizeOfImage is smaller than the sections", [](Bytes& f) { poke32(f, kSyntheticOptional + 56, 0x3000); }},
        {"lies in the headers", [](Bytes& f) { poke32(f, sectionField(0, RawPointer), 0x200); }},
        {"is empty",
         [](Bytes& f) { poke32(f, sectionField(2, VirtualSize), 0), poke32(f, sectionField(2, RawSize), 0); }},
        {"section alignment below 4096", [](Bytes& f) { poke32(f, kSyntheticOptional + 32, 0x200); }},
    };
    for (const Damage& c : cases) {
        Folder folder;
        Bytes image = syntheticImage(true, 1000);
        c.apply(image);
        writeBytes(folder.file("in.exe"), image);
        std::string out, err;
        int code =
            runBrandCommand({folder.file("in.exe"), folder.file("out.exe"), "--product-name", "My App"}, out, err);
        EXPECT_EQ(code, BrandExitNotPeImage) << c.what << ": " << err;
        EXPECT_NE(err.find(c.what), std::string::npos) << err;
        EXPECT_EQ(folder.names(), std::vector<std::string>{"in.exe"}) << c.what;
    }
}

// Layouts the loader takes: the output reads back with the resources
// written, keeps the old sections' bytes, and brands again to itself.
TEST(BrandingMalformedImages, DegenerateButLoadableLayoutsBrandSoundly) {
    const Damage cases[] = {
        // The raw data of the last section runs far past its virtual size:
        // only the virtual size is mapped, so a new section may follow it.
        {"raw size past the virtual size",
         [](Bytes& f) {
             poke32(f, sectionField(2, RawSize), uint32_t(f.size() - peek32(f, sectionField(2, RawPointer))));
         }},
        // Room reserved behind the last section stays reserved.
        {"SizeOfImage beyond the sections", [](Bytes& f) { poke32(f, kSyntheticOptional + 56, 0x9000); }},
        // A gap between the sections.
        {"a gap before the last section",
         [](Bytes& f) {
             poke32(f, sectionField(2, VirtualAddress), 0x5000), poke32(f, kSyntheticOptional + 56, 0x6000);
         }},
        // A COFF symbol table that starts inside the last section's raw
        // data and runs on into the appended bytes.
        {"a symbol table inside the sections",
         [](Bytes& f) {
             poke32(f, kSyntheticFileHeader + 8, peek32(f, sectionField(2, RawPointer)) + 0x100);
             poke32(f, kSyntheticFileHeader + 12, 20);
         }},
        // One past the file's end, where moving it would wrap round to a
        // position inside the image.
        {"a symbol table past the end of the file",
         [](Bytes& f) {
             poke32(f, kSyntheticFileHeader + 8, 0xFFFFFF7F);
             poke32(f, kSyntheticFileHeader + 12, 20);
         }},
    };
    for (const Damage& c : cases) {
        Folder folder;
        Bytes image = syntheticImage();
        c.apply(image);
        PeImage before;
        std::string error;
        ASSERT_TRUE(before.parse(image, error)) << c.what << ": " << error;
        writeBytes(folder.file("in.exe"), image);
        std::string out, err;
        ASSERT_EQ(
            runBrandCommand({folder.file("in.exe"), folder.file("app.exe"), "--product-name", "My App"}, out, err),
            BrandExitSuccess)
            << c.what << ": " << err;
        Bytes branded = readBytes(folder.file("app.exe"));
        PeImage after;
        ASSERT_TRUE(after.parse(branded, error)) << c.what << ": " << error;
        std::vector<Resource> resources;
        ASSERT_TRUE(after.readResources(branded, resources, error)) << c.what << ": " << error;
        const Resource* version = nullptr;
        for (const Resource& r : resources)
            if (r.type.isId && r.type.id == ResourceTypeVersion) version = &r;
        ASSERT_NE(version, nullptr) << c.what;
        VersionNode root;
        ASSERT_TRUE(parseVersionInfo(version->data, root, error)) << c.what << ": " << error;
        EXPECT_EQ(versionString(root, u"ProductName"), u"My App") << c.what;
        EXPECT_GE(peek32(branded, kSyntheticOptional + 56), peek32(image, kSyntheticOptional + 56)) << c.what;
        // A symbol table (and the string table after it, to the file's
        // end) stays only where its bytes still are.
        uint32_t symbols = peek32(image, kSyntheticFileHeader + 8);
        if (uint32_t moved = peek32(branded, kSyntheticFileHeader + 8))
            EXPECT_EQ(Bytes(branded.begin() + moved, branded.begin() + moved + (image.size() - symbols)),
                      Bytes(image.begin() + symbols, image.end()))
                << c.what;
        else
            EXPECT_EQ(peek32(branded, kSyntheticFileHeader + 12), 0u) << c.what;
        for (size_t i = 0; i < 3; ++i) {
            const PeSection& s = before.sections()[i];
            if (i == 1) continue;  // the resources moved to a new last section
            EXPECT_EQ(after.sections()[i].virtualAddress, s.virtualAddress) << c.what;
            EXPECT_EQ(Bytes(branded.begin() + s.rawPointer, branded.begin() + s.rawPointer + s.rawSize),
                      Bytes(image.begin() + s.rawPointer, image.begin() + s.rawPointer + s.rawSize))
                << c.what;
        }
        ASSERT_EQ(mkdir(folder.file("again").c_str(), 0700), 0);
        ASSERT_EQ(runBrandCommand({folder.file("app.exe"), folder.file("again/app.exe"), "--product-name", "My App"},
                                  out, err),
                  BrandExitSuccess)
            << c.what << ": " << err;
        EXPECT_EQ(readBytes(folder.file("again/app.exe")), branded) << c.what << ": branding again changed the image";
    }
}

}  // namespace

namespace {

// Inputs that are no regular file are refused before a byte is read (a FIFO
// is not waited on, a device not read without end), and an output that is
// read-only or no regular file stays as it is: exit code 2 each.
TEST(BrandingFiles, OnlyRegularFilesAreReadOrReplaced) {
    Folder folder;
    writeBytes(folder.file("in.exe"), syntheticImage());
    ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
    writeBytes(folder.file("readonly.exe"), Bytes{'k'});
    chmod(folder.file("readonly.exe").c_str(), 0444);
    const std::string in = folder.file("in.exe"), out = folder.file("out.exe");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"/dev/zero", out}, "cannot read /dev/zero: not a regular file"},
        {{folder.file("fifo"), out}, "cannot read " + folder.file("fifo") + ": not a regular file"},
        {{in, out, "--icon", "/dev/zero"}, "cannot read /dev/zero: not a regular file"},
        {{in, out, "--jar", folder.file("fifo")}, "cannot read " + folder.file("fifo") + ": not a regular file"},
        {{in, out, "--manifest", "/dev/zero"}, "cannot read /dev/zero: not a regular file"},
        {{in, out, "--embed", "/dev/zero", "--upgrade-code", ""}, "cannot read /dev/zero: not a regular file"},
        {{in, folder.file("readonly.exe")}, "cannot write " + folder.file("readonly.exe") + ": it is read-only"},
        {{in, folder.file("fifo")}, "cannot write " + folder.file("fifo") + ": it is not a regular file"},
    };
    for (const auto& c : cases) {
        std::string stdOut, err;
        EXPECT_EQ(runBrandCommand(c.args, stdOut, err), BrandExitFile) << c.message << ": " << err;
        EXPECT_EQ(err, "kesto-brand: " + c.message + "\n");
        std::vector<std::string> names = folder.names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"fifo", "in.exe", "readonly.exe"})) << c.message;
        EXPECT_EQ(readBytes(folder.file("readonly.exe")), Bytes{'k'});
    }
}

}  // namespace
