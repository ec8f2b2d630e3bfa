// The launcher's two readings of a carried jar that need no VM: whether its
// own file's tail shows one, and the main class a manifest names.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vmhost/application_jar.h"

namespace {

void put16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// An end record for a central directory of `size` bytes at `offset`.
std::string endRecord(std::uint32_t size, std::uint32_t offset, std::uint16_t comment = 0) {
    std::string r(22, '\0');
    put32(r, 0, 0x06054B50);
    put16(r, 8, 1);
    put16(r, 10, 1);
    put32(r, 12, size);
    put32(r, 16, offset);
    put16(r, 20, comment);
    return r;
}

// A file of an image of 1000 bytes, then a jar whose central directory
// (50 bytes) starts at 1100; the tail handed over is the whole overlay.
struct Tail {
    std::string bytes;
    std::uint64_t fileSize;
};
Tail layout(std::uint32_t writtenOffset, const std::string& after = "", std::uint16_t comment = 0,
            std::size_t commentBytes = 0) {
    std::string overlay(150, 'z');  // local headers and the directory: 1000..1150
    overlay += endRecord(50, writtenOffset, comment) + std::string(commentBytes, 'c') + after;
    return {overlay, 1000 + overlay.size()};
}

// `at`: where the image ends, or where the certificate table begins.
struct TailCase {
    const char* what;
    Tail tail;
    std::uint64_t at;
    bool carries;
};

TEST(CarriedJar, TheTailDecides) {
    const std::string signature(3000, 's');
    using Case = TailCase;
    Tail placed = layout(1100);
    Tail coveredSignature = layout(1100, signature, 3000 + 4, 4);
    Tail uncoveredSignature = layout(1100, signature, 4, 4);
    Tail appendedAsIs = layout(100);
    Tail commentPastEnd = layout(1100, "", 10, 4);
    Tail noRecord{std::string(500, 'z'), 1500};
    // A record that lies inside the image (an exe that embeds a zip in a
    // section) is not the exe's jar.
    Tail insideImage = layout(1100);
    for (const Case& c :
         {Case{"placed after the image", placed, 1000, true},
          Case{"signed, comment covering the signature", coveredSignature, 1000, true},
          Case{"signed, comment not covering it", uncoveredSignature, 1000, true},
          Case{"appended without its offsets moved", appendedAsIs, 1000, false},
          Case{"comment longer than the file", commentPastEnd, 1000, false},
          Case{"no end record", noRecord, 1000, false}, Case{"record inside the image", insideImage, 1200, false}})
        EXPECT_EQ(tailShowsCarriedJar(c.tail.bytes, c.tail.fileSize, c.at), c.carries) << c.what;
}

// The signature's own bytes may hold the record's magic: the scan goes on
// to the record that describes the jar.
TEST(CarriedJar, MagicInsideASignatureIsPassedOver) {
    std::string fake = endRecord(7, 12345);
    Tail tail = layout(1100, "ssss" + fake + "ssss", 4 + 22 + 4, 4);
    EXPECT_TRUE(tailShowsCarriedJar(tail.bytes, tail.fileSize, 1000));
    // A tail that is only part of the overlay, cut inside the jar, still
    // shows the record.
    EXPECT_TRUE(tailShowsCarriedJar(tail.bytes.substr(100), tail.fileSize, 1000));
}

// A signed exe: the signature covers everything before its certificate
// table, not the table. A jar that ends where the table begins, or whose
// comment covers the table, is the signed one; a jar placed inside a table
// grown to hold it is not, and no other jar is taken then either.
TEST(CarriedJar, SignedFileTakesOnlyTheSignedJar) {
    const std::string table(3000, 's');
    using Case = TailCase;
    // The jar's record ends at 1172; the table starts on 8 bytes.
    Tail padded = layout(1100, std::string(4, '\0') + table);
    Tail covering = layout(1100, table, 3000);
    Tail cut = layout(1100, table, 10, 4);
    // A jar of its own inside the table, its offsets moved or not.
    std::string planted = std::string(100, 'p') + endRecord(40, 1176 + 10, 0);
    Tail grown = layout(1100, std::string(4, '\0') + planted);
    Tail grownAsIs = layout(1100, std::string(4, '\0') + std::string(100, 'p') + endRecord(40, 10, 0));
    Tail coveringGrown = layout(1100, planted, std::uint16_t(planted.size()));
    // The record's magic by chance in the signature: no directory fits before it.
    Tail chance = layout(1100, std::string(4, '\0') + "ss" + endRecord(0xFFFFFF00u, 0, 0) + table);
    for (const Case& c : {Case{"ends at the table", padded, 1176, true},
                          Case{"comment covers the table", covering, 1172, true},
                          Case{"comment ends inside the table", cut, 1172, false},
                          Case{"jar inside the grown table", grown, 1176, false},
                          Case{"jar inside the table, offsets as written", grownAsIs, 1176, false},
                          Case{"comment covers a table that holds a jar", coveringGrown, 1172, false},
                          Case{"record magic inside the signature", chance, 1176, true},
                          Case{"table inside the image", padded, 900, false}})
        EXPECT_EQ(signedTailShowsCarriedJar(c.tail.bytes, c.tail.fileSize, 1000, c.at), c.carries) << c.what;
}

TEST(ManifestMainClass, MainSectionAttribute) {
    struct Case {
        const char* manifest;
        const char* mainClass;  // null: none
    };
    for (const Case& c : {
             Case{"Manifest-Version: 1.0\r\nMain-Class: com.acme.App\r\nCreated-By: 17\r\n\r\n", "com.acme.App"},
             Case{"Manifest-Version: 1.0\nmain-class:  a.B  \n", "a.B"},
             Case{"Main-Class: com.acme.very.long.packagename.that.goes.on.an\r\n d.on.Main\r\n",
                  "com.acme.very.long.packagename.that.goes.on.and.on.Main"},
             Case{"Manifest-Version: 1.0\rMain-Class: cr.Only\r", "cr.Only"},
             Case{"Manifest-Version: 1.0\r\nCreated-By: 17\r\n\r\nName: x/\r\nMain-Class: not.Main\r\n", nullptr},
             Case{"Main-Class-Path: x\r\nX-Main-Class: y\r\n", nullptr},
             Case{"Main-Class: \r\n", nullptr},
             Case{"", nullptr},
         }) {
        std::string found = "unset";
        bool named = manifestMainClass(c.manifest, found);
        EXPECT_EQ(named, c.mainClass != nullptr) << c.manifest;
        if (c.mainClass) EXPECT_EQ(found, c.mainClass) << c.manifest;
    }
}

// What java.util.jar.Manifest (and so `java -jar`) takes, case by case as
// the JDK was seen to read them: the last duplicate, one blank after the
// colon, no line of more than 512 bytes, a malformed line anywhere making
// the whole manifest unread.
TEST(ManifestMainClass, ReadAsTheJdkReadsIt) {
    const std::string longLine = "X: " + std::string(508, 'y');  // 512 bytes with its LF
    struct Case {
        std::string manifest;
        const char* mainClass;  // null: none
    };
    const Case cases[] = {
        {"Manifest-Version: 1.0\r\nMain-Class: a.B\r\nMain-Class: evil.Evil\r\n\r\n", "evil.Evil"},
        {"Main-Class: a.B\r\nMain-Class: \r\n", nullptr},
        {"Manifest-Version: 1.0\r\nMain-Class:evil.Evil\r\n\r\n", nullptr},
        {"Manifest-Version: 1.0\r\nMain-Class:\tevil.Evil\r\n\r\n", nullptr},
        {"Main-Class : a.B\r\n", nullptr},
        {"\xEF\xBB\xBFManifest-Version: 1.0\r\nMain-Class: evil.Evil\r\n\r\n", nullptr},
        {std::string("Manifest-Version: 1.0\r\n\0\r\nMain-Class: evil.Evil\r\n", 42), nullptr},
        {std::string("Main-Class: evil.Evil\0\r\n", 24), "evil.Evil"},
        {"Main-Class: a.B", nullptr},
        {"Main-Class: a.B\r\nX-Y: z", "a.B"},
        {"Main-Class: ev\r\n  il.Evil\r\n", "ev il.Evil"},
        {" x\r\nMain-Class: a.B\r\n", nullptr},
        {"Main-Class: a.B\r\n\r\n x\r\n", nullptr},
        {"Main-Class: a.B\r\n\r\n\r\nName: x\r\n y\r\nA: b\r\n\r\nName: z\r\n", "a.B"},
        {"Main-Class: a.B\r\n\r\nfoo\r\n", nullptr},
        {"Main-Class: a.B\r\n\r\nName:x\r\n", nullptr},
        {"Main-Class: a.B\r\n\r\nName: x\r\nA:b\r\n", nullptr},
        {"\r\nMain-Class: a.B\r\n", nullptr},
        {"Main-Class: a.B\r\r\nX-Y: z\r\n", nullptr},
        {longLine + "\nMain-Class: a.B\n", "a.B"},
        {longLine + "y\nMain-Class: a.B\n", nullptr},
        {": v\r\nMain-Class: a.B\r\n", nullptr},
        {"X\xC3\xA9: v\r\nMain-Class: a.B\r\n", nullptr},
        {"X" + std::string(69, 'a') + ": v\r\nMain-Class: a.B\r\n", "a.B"},
        {"X" + std::string(70, 'a') + ": v\r\nMain-Class: a.B\r\n", nullptr},
        {"X_Y-1: v\r\nMAIN-CLASS: a.B\n\n", "a.B"},
    };
    for (const Case& c : cases) {
        std::string found = "unset";
        bool named = manifestMainClass(c.manifest, found);
        EXPECT_EQ(named, c.mainClass != nullptr) << testing::PrintToString(c.manifest);
        if (c.mainClass && named) EXPECT_EQ(found, c.mainClass) << testing::PrintToString(c.manifest);
    }
}

// Only names the VM can take in modified UTF-8 reach it.
TEST(ManifestMainClass, ClassNameText) {
    for (const char* name :
         {"a.B", "evil/Evil", "caf\xC3\xA9.App", "\xE6\x97\xA5.Main", "$Main", "a.b.C_1", "a\xED\xA0\xBD\xED\xB8\x80"})
        EXPECT_TRUE(isClassNameText(name)) << name;
    for (std::string name : {std::string(""), std::string("a..B"), std::string(".a"), std::string("a."),
                             std::string("evil\0.Evil", 10), std::string("a.\x01" "B"), std::string("a;B"),
                             std::string("[La;"), std::string("evil.Evil\xFF"), std::string("a\xC0\x80"),
                             std::string("a\xE0\x80\x80"), std::string("a\xF0\x9F\x98\x80"),
                             std::string("a\xC3"), std::string("a\x80")})
        EXPECT_FALSE(isClassNameText(name)) << testing::PrintToString(name);
}

}  // namespace
