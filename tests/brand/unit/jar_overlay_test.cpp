// The application's jar after the launcher's image: offsets moved for its
// place, taken back out on re-branding, and the zip comment made to cover a
// signature.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "brand_support.h"
#include "tools/brand/brand.h"
#include "tools/brand/brand_command.h"
#include "tools/brand/jar_overlay.h"
#include "tools/brand/pe_image.h"
#include "tools/brand/sign.h"

namespace {

void appendText(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

// A stored zip of the named entries, each holding its own name as content
// unless `manifest` gives that of "META-INF/MANIFEST.MF".
Bytes makeZip(const std::vector<std::string>& names, const std::string& comment = "",
              const std::string* manifest = nullptr) {
    Bytes zip, directory;
    for (const std::string& name : names) {
        const std::string content = manifest && name == "META-INF/MANIFEST.MF" ? *manifest : name;
        uint32_t local = uint32_t(zip.size());
        append32(zip, 0x04034B50);
        for (int i = 0; i < 13; ++i) append16(zip, 0);
        poke32(zip, local + 18, uint32_t(content.size()));
        poke32(zip, local + 22, uint32_t(content.size()));
        poke16(zip, local + 26, uint16_t(name.size()));
        appendText(zip, name);
        appendText(zip, content);
        size_t at = directory.size();
        append32(directory, 0x02014B50);
        for (int i = 0; i < 21; ++i) append16(directory, 0);
        poke32(directory, at + 20, uint32_t(content.size()));
        poke32(directory, at + 24, uint32_t(content.size()));
        poke16(directory, at + 28, uint16_t(name.size()));
        poke32(directory, at + 42, local);
        appendText(directory, name);
    }
    uint32_t offset = uint32_t(zip.size());
    zip.insert(zip.end(), directory.begin(), directory.end());
    append32(zip, 0x06054B50);
    append32(zip, 0);
    append16(zip, uint16_t(names.size()));
    append16(zip, uint16_t(names.size()));
    append32(zip, uint32_t(directory.size()));
    append32(zip, offset);
    append16(zip, uint16_t(comment.size()));
    appendText(zip, comment);
    return zip;
}

// The local-header offsets of the central directory, and the directory's.
std::vector<uint32_t> offsetsOf(const Bytes& file, const jar::ZipLayout& zip) {
    std::vector<uint32_t> out;
    size_t q = zip.endRecord - zip.directorySize;
    for (uint16_t i = 0; i < zip.entries; ++i) {
        out.push_back(peek32(file, q + 42));
        q += 46 + peek16(file, q + 28) + peek16(file, q + 30) + peek16(file, q + 32);
    }
    out.push_back(zip.directoryOffset);
    return out;
}

Bytes concat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

TEST(JarPlacement, OffsetsBecomePositionsAndComeBackOut) {
    const Bytes jarFile = makeZip({"META-INF/MANIFEST.MF", "a/B.class"}, "a comment");
    jar::ZipLayout original;
    std::string error;
    ASSERT_TRUE(jar::findZip(jarFile, 0, original, error)) << error;
    for (uint64_t position : {uint64_t(0), uint64_t(1000), uint64_t(0x12345)}) {
        Bytes placed;
        ASSERT_TRUE(jar::placeJar(jarFile, position, placed, error)) << error;
        Bytes file = concat(Bytes(size_t(position), 'x'), placed);
        jar::ZipLayout zip;
        ASSERT_TRUE(jar::findZip(file, size_t(position), zip, error)) << position << ": " << error;
        EXPECT_EQ(zip.offsetShift, 0) << position;
        std::vector<uint32_t> expected = offsetsOf(jarFile, original);
        for (uint32_t& o : expected) o += uint32_t(position);
        EXPECT_EQ(offsetsOf(file, zip), expected) << position;
        Bytes back;
        ASSERT_TRUE(jar::takeJar(placed, back, error)) << error;
        EXPECT_EQ(back, jarFile) << position;
    }
    // A jar appended without moving its offsets comes out the same.
    Bytes back;
    ASSERT_TRUE(jar::takeJar(jarFile, back, error)) << error;
    EXPECT_EQ(back, jarFile);
}

TEST(JarPlacement, RefusesWhatIsNoPlainZip) {
    const Bytes good = makeZip({"x"});
    const size_t end = good.size() - 22;
    auto changed = [&](size_t at, uint32_t value, int width) {
        Bytes b = good;
        width == 2 ? poke16(b, at, uint16_t(value)) : poke32(b, at, value);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes text(100, 'a');
    Bytes cut(good.begin(), good.end() - 1);
    Bytes trailing = concat(good, Bytes(5, 0));
    Bytes moreEntries = changed(end + 8, 2, 2);
    poke16(moreEntries, end + 10, 2);
    const size_t directory = end - 47;  // the one entry: 46 bytes and its name
    for (const Case& c :
         {Case{"text", text}, Case{"cut short", cut}, Case{"bytes after the record", trailing},
          Case{"zip64 entry count", changed(end + 10, 0xFFFF, 2)}, Case{"second disk", changed(end + 4, 1, 2)},
          Case{"directory larger than the file", changed(end + 12, 0x10000, 4)},
          Case{"entry pointing at no local header", changed(directory + 42, 3, 4)},
          Case{"more entries than the directory holds", moreEntries}}) {
        Bytes placed;
        std::string error;
        EXPECT_FALSE(jar::placeJar(c.bytes, 100, placed, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(placed.empty()) << c.what;
    }
}

class BrandingWithJar : public testing::Test {
protected:
    void SetUp() override {
        input = loadTestFile("fixture-i686.exe");
        ASSERT_FALSE(input.empty());
        request.outputFileName = "App.exe";
    }
    // The jar the output carries, taken back out; empty when none.
    Bytes carried(const Bytes& exe) {
        PeImage image;
        std::string e;
        EXPECT_TRUE(image.parse(exe, e)) << e;
        size_t end = jar::imageEnd(image);
        Bytes jarBytes;
        if (end < exe.size()) jar::takeJar(Bytes(exe.begin() + end, exe.end()), jarBytes, e);
        EXPECT_EQ(peek32(exe, image.checksumOffset()), peChecksum(exe, image.checksumOffset()));
        return jarBytes;
    }
    Bytes input, output;
    BrandRequest request;
    std::string error;
};

TEST_F(BrandingWithJar, CarriesKeepsAndReplacesTheJar) {
    const Bytes first = makeZip({"META-INF/MANIFEST.MF", "one"}), second = makeZip({"two"});
    request.jar = first;
    ASSERT_EQ(brandWithJar(input, request, output, error), BrandResult::Branded) << error;
    EXPECT_EQ(carried(output), first);

    // Re-branded with a larger version resource: the image may grow, the
    // jar follows it.
    Bytes branded = output;
    BrandRequest again;
    again.outputFileName = "App.exe";
    again.description = std::string(3000, 'd');
    ASSERT_EQ(brandWithJar(branded, again, output, error), BrandResult::Branded) << error;
    EXPECT_EQ(carried(output), first);

    again.jar = second;
    ASSERT_EQ(brandWithJar(branded, again, output, error), BrandResult::Branded) << error;
    EXPECT_EQ(carried(output), second);
}

TEST_F(BrandingWithJar, RefusesABadJarAndAJarOverOtherData) {
    request.jar = Bytes(50, 'j');
    EXPECT_EQ(brandWithJar(input, request, output, error), BrandResult::BadJar);
    EXPECT_TRUE(output.empty());

    // Data after the image that is no jar stays when no jar is asked for,
    // and stops a jar from being put over it.
    Bytes withData = concat(input, Bytes(64, 'd'));
    BrandRequest plain;
    plain.outputFileName = "App.exe";
    ASSERT_EQ(brandWithJar(withData, plain, output, error), BrandResult::Branded) << error;
    EXPECT_EQ(Bytes(output.end() - 64, output.end()), Bytes(64, 'd'));
    request.jar = makeZip({"a"});
    EXPECT_EQ(brandWithJar(withData, request, output, error), BrandResult::NotPeImage);
    EXPECT_TRUE(output.empty());

    // A zip after the image that is not taken for a jar (here: on disk 1)
    // would move with a grown image and keep its offsets: refused.
    Bytes split = makeZip({"a"});
    poke16(split, split.size() - 22 + 4, 1);
    Bytes withZip = concat(input, split);
    plain.description = std::string(5000, 'd');
    EXPECT_EQ(brandWithJar(withZip, plain, output, error), BrandResult::NotPeImage);
    EXPECT_NE(error.find("cannot be taken for a jar (a zip split over several disks)"), std::string::npos) << error;
    EXPECT_TRUE(output.empty());
}

// A signer as osslsigncode acts: pads the file to 8 bytes and appends a
// signature of the next size in the list (the last one repeats).
struct FakeSigner {
    std::vector<size_t> sizes;
    std::vector<Bytes> inputs;
    bool fail = false;
    bool operator()(const Bytes& in, Bytes& out, std::string& error) {
        inputs.push_back(in);
        if (fail) {
            error = "no key";
            return false;
        }
        out = in;
        out.resize((out.size() + 7) / 8 * 8, 0);
        size_t n = sizes[std::min(inputs.size(), sizes.size()) - 1];
        out.insert(out.end(), n, 0x30);
        return true;
    }
};

TEST_F(BrandingWithJar, SigningCoversTheSignatureWithTheComment) {
    request.jar = makeZip({"META-INF/MANIFEST.MF", "x"}, "c");
    ASSERT_EQ(brandWithJar(input, request, output, error), BrandResult::Branded) << error;
    const Bytes exe = output;
    struct Case {
        std::vector<size_t> sizes;
        int signings;
    };
    for (const Case& c : {Case{{1500}, 2}, Case{{1500, 1502}, 3}, Case{{1500, 1499, 1499}, 3}}) {
        FakeSigner signer{c.sizes};
        Bytes signedExe;
        int signings = 0;
        ASSERT_EQ(signKeepingJar(exe, std::ref(signer), signedExe, error, signings), SignResult::Signed) << error;
        EXPECT_EQ(signings, c.signings);
        size_t extra = 99;
        ASSERT_TRUE(jar::bytesAfterComment(signedExe, extra, error)) << error;
        EXPECT_EQ(extra, 0u) << "the comment reaches the end of the signed file";
        // What was signed last is the exe with only its comment length changed.
        Bytes last = signer.inputs.back();
        ASSERT_EQ(last.size(), exe.size());
        size_t differing = 0;
        for (size_t i = 0; i < exe.size(); ++i) differing += last[i] != exe[i];
        EXPECT_LE(differing, 2u);
        EXPECT_EQ(Bytes(signedExe.begin(), signedExe.begin() + last.size()), last);
    }
}

TEST_F(BrandingWithJar, SigningFailuresAndTheExeWithoutJar) {
    request.jar = makeZip({"x"});
    ASSERT_EQ(brandWithJar(input, request, output, error), BrandResult::Branded) << error;
    const Bytes exe = output;
    Bytes signedExe;
    int signings = 0;
    struct Case {
        const char* what;
        FakeSigner signer;
    };
    for (Case c : {Case{"signer fails", FakeSigner{{100}, {}, true}},
                   Case{"size changes every time", FakeSigner{{100, 101, 102, 103, 104, 105}}},
                   Case{"signature past a comment's reach", FakeSigner{{70000}}}}) {
        EXPECT_EQ(signKeepingJar(exe, std::ref(c.signer), signedExe, error, signings), SignResult::SignerFailed)
            << c.what;
        EXPECT_TRUE(signedExe.empty()) << c.what;
    }
    // Without a jar there is no comment to set: one signing.
    FakeSigner once{{100}};
    ASSERT_EQ(signKeepingJar(input, std::ref(once), signedExe, error, signings), SignResult::Signed) << error;
    EXPECT_EQ(signings, 1);
}

}  // namespace

namespace {

// The packager learns when the launcher will need "Main Class": no
// manifest, one longer than the launcher reads, or a Main-Class that is no
// class name. A jar that names its class brands without a word.
TEST(BrandingWithJarCommand, WarnsWhenTheJarNamesNoMainClass) {
    const std::string dir = testing::TempDir() + "brand-jar-warnings/";
    std::filesystem::create_directories(dir);
    const Bytes exe = loadTestFile("fixture-i686.exe");
    std::ofstream(dir + "in.exe", std::ios::binary).write(reinterpret_cast<const char*>(exe.data()), exe.size());
    const std::string good = "Manifest-Version: 1.0\r\nMain-Class: app.Main\r\n",
                      spaced = "Main-Class: app Main\r\n", huge = "Main-Class: app.Main\r\n" + std::string(1 << 20, 'x');
    struct Row {
        Bytes jar;
        const char* warning;  // empty: none
    } rows[] = {
        {makeZip({"META-INF/MANIFEST.MF", "app/Main.class"}, "", &good), ""},
        {makeZip({"app/Main.class"}), "it has no manifest"},
        {makeZip({"META-INF/MANIFEST.MF"}, "", &spaced), "its Main-Class \"app Main\" is no class name"},
        {makeZip({"META-INF/MANIFEST.MF"}, "", &huge), "its manifest is longer than the 1 MB the launcher reads"},
        {makeZip({"META-INF/MANIFEST.MF"}), "its manifest names no Main-Class"},
    };
    for (const Row& row : rows) {
        std::ofstream(dir + "app.jar", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(row.jar.data()), row.jar.size());
        std::filesystem::remove(dir + "out.exe");
        std::string out, err;
        ASSERT_EQ(runBrandCommand({dir + "in.exe", dir + "out.exe", "--jar", dir + "app.jar"}, out, err),
                  BrandExitSuccess)
            << err;
        if (*row.warning == 0)
            EXPECT_EQ(err, "") << err;
        else
            EXPECT_NE(err.find(std::string("warning: ") + dir + "app.jar: " + row.warning), std::string::npos) << err;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
