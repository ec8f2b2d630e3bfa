#include <gtest/gtest.h>

#include "brand_support.h"
#include "tools/brand/icon_file.h"
#include "tools/brand/pe_image.h"
#include "tools/brand/version_info.h"

namespace {

TEST(IconFile, ReadsEveryImageAndFillsBitCountsThatWritersLeaveOut) {
    std::vector<IconImage> images;
    std::string error;
    ASSERT_TRUE(parseIconFile(loadTestFile("brand-test.ico"), images, error)) << error;
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0].width, 16);
    EXPECT_EQ(images[0].bitCount, 32);
    EXPECT_EQ(peek32(images[0].data, 0), 40u);
    EXPECT_EQ(images[3].width, 0);  // 256
    EXPECT_EQ(images[3].data[1], 'P');
    EXPECT_EQ(images[3].planes, 1);
    EXPECT_EQ(images[3].bitCount, 32);  // from the PNG header: 8 bits, RGBA

    Bytes group = buildIconGroup(images, {5, 6, 7, 9});
    EXPECT_EQ(group.size(), 6u + 4 * 14);
    EXPECT_EQ(iconGroupIds(group), (std::vector<uint16_t>{5, 6, 7, 9}));
    EXPECT_EQ(peek32(group, 6 + 3 * 14 + 8), images[3].data.size());
}

TEST(IconFile, WhatIsNoIconFileIsRefused) {
    Bytes good = loadTestFile("brand-test.ico");
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        bool word;
    } cases[] = {
        {"no icon directory", 2, 2, true},  // a cursor file
        {"it holds no image", 4, 0, true},
        {"the directory is cut short", 4, 2000, true},
        {"lies outside the file", 6 + 8, 0x1000000, false},
        {"lies outside the file", 6 + 12, 0x7FFFFFF0, false},
        {"neither a bitmap nor a PNG", 6 + 64 + 0, 0, false},  // first image's header size
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        if (c.word)
            poke16(bad, c.offset, uint16_t(c.value));
        else
            poke32(bad, c.offset, c.value);
        std::vector<IconImage> images;
        std::string error;
        EXPECT_FALSE(parseIconFile(bad, images, error)) << c.what;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
        EXPECT_NE(error.find("not an icon file"), std::string::npos) << error;
    }
    std::vector<IconImage> images;
    std::string error;
    EXPECT_FALSE(parseIconFile(Bytes{'h', 'i'}, images, error));

    // Many entries naming one image would copy it as often as there are entries.
    Bytes shared(6 + 40 * 16, 0);
    poke16(shared, 2, 1);
    poke16(shared, 4, 40);
    Bytes bitmap(200, 0);
    poke32(bitmap, 0, 40);
    for (size_t i = 0; i < 40; ++i) {
        poke32(shared, 6 + 16 * i + 8, uint32_t(bitmap.size()));
        poke32(shared, 6 + 16 * i + 12, uint32_t(shared.size()));
    }
    shared.insert(shared.end(), bitmap.begin(), bitmap.end());
    EXPECT_FALSE(parseIconFile(shared, images, error));
    EXPECT_NE(error.find("its images share more data than the file holds"), std::string::npos) << error;
    poke16(shared, 4, 1);  // one entry: a sound icon file
    shared.erase(shared.begin() + 6 + 16, shared.begin() + 6 + 40 * 16);
    poke32(shared, 6 + 12, 6 + 16);
    EXPECT_TRUE(parseIconFile(shared, images, error)) << error;
}

TEST(VersionNumber, AcceptsUpToFourNumbersOfSixteenBits) {
    struct Case {
        const char* text;
        bool ok;
        uint16_t parts[4];
    } cases[] = {
        {"1.2.3.4", true, {1, 2, 3, 4}},
        {"1.2", true, {1, 2, 0, 0}},
        {"65535.0.65535.7", true, {65535, 0, 65535, 7}},
        {"007", true, {7, 0, 0, 0}},
        {"65536", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1..2", false, {}},
        {"1.2.", false, {}},
        {"", false, {}},
        {"1.-2", false, {}},
        {" 1", false, {}},
        {"1.2a", false, {}},
        {"0000000001", false, {}},
    };
    for (const Case& c : cases) {
        VersionNumber v;
        EXPECT_EQ(parseVersionNumber(c.text, v), c.ok) << c.text;
        if (c.ok)
            for (int i = 0; i < 4; ++i) EXPECT_EQ(v.part[i], c.parts[i]) << c.text;
    }
}

// The fixture's VS_VERSIONINFO, as windres laid it out.
Bytes fixtureVersionInfo() {
    Bytes file = loadTestFile("fixture-i686.exe");
    PeImage image;
    std::vector<Resource> list;
    std::string error;
    if (!image.parse(file, error) || !image.readResources(file, list, error)) return {};
    for (const Resource& r : list)
        if (r.type.isId && r.type.id == ResourceTypeVersion) return r.data;
    return {};
}

TEST(VersionInfo, AnUneditedResourceSerialisesToItsOwnBytes) {
    Bytes data = fixtureVersionInfo();
    ASSERT_FALSE(data.empty());
    VersionNode root;
    std::string error;
    ASSERT_TRUE(parseVersionInfo(data, root, error)) << error;
    EXPECT_EQ(versionString(root, u"ProductName"), u"Kesto");
    EXPECT_EQ(serializeVersionInfo(root), data);
}

TEST(VersionInfo, EditsReplaceAndAddStringsAndSetTheFixedVersions) {
    VersionNode root;
    std::string error;
    ASSERT_TRUE(parseVersionInfo(fixtureVersionInfo(), root, error)) << error;
    VersionEdits edits;
    edits.setFileVersion = true;
    ASSERT_TRUE(parseVersionNumber("1.2.3.4", edits.fileVersion));
    edits.setProductVersion = true;
    ASSERT_TRUE(parseVersionNumber("5.6", edits.productVersion));
    edits.strings = {{u"ProductName", u"My \u00C4pp"}, {u"Comments", u"added"}, {u"CompanyName", u""}};
    ASSERT_TRUE(editVersionInfo(root, edits, error)) << error;

    VersionNode back;
    Bytes bytes = serializeVersionInfo(root);
    ASSERT_TRUE(parseVersionInfo(bytes, back, error)) << error;
    EXPECT_EQ(peek16(bytes, 0), bytes.size());
    EXPECT_EQ(versionString(back, u"ProductName"), u"My \u00C4pp");
    EXPECT_EQ(versionString(back, u"Comments"), u"added");
    EXPECT_EQ(versionString(back, u"CompanyName"), u"");
    EXPECT_EQ(versionString(back, u"LegalCopyright"), u"Kesto developers");  // kept
    EXPECT_EQ(back.children[0].children[0].key, u"040904b0");                // language and code page kept
    EXPECT_EQ(peek32(back.value, 8), 0x00010002u);
    EXPECT_EQ(peek32(back.value, 12), 0x00030004u);
    EXPECT_EQ(peek32(back.value, 16), 0x00050006u);
    EXPECT_EQ(peek32(back.value, 20), 0u);
    ASSERT_EQ(back.children.size(), 2u);
    EXPECT_EQ(back.children[1].key, u"VarFileInfo");
}

TEST(VersionInfo, DamagedResourcesAreRefused) {
    Bytes data = fixtureVersionInfo();
    ASSERT_FALSE(data.empty());
    Bytes longer = data;
    poke16(longer, 0, uint16_t(data.size() + 4));
    Bytes noKey = data;
    noKey[6] = 'X';
    Bytes noFixed = data;
    poke32(noFixed, 40, 0);  // the fixed information's signature
    for (const Bytes& bad : {longer, noKey, Bytes(data.begin(), data.begin() + 5)}) {
        VersionNode root;
        std::string error;
        EXPECT_FALSE(parseVersionInfo(bad, root, error));
        EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    }
    VersionNode root;
    std::string error;
    ASSERT_TRUE(parseVersionInfo(noFixed, root, error)) << error;
    EXPECT_FALSE(editVersionInfo(root, VersionEdits(), error));
}

// Windows shows the table that the first Translation entry names, not the
// first table: the edits go to every named table, and to the first one only
// when none is named.
TEST(VersionInfo, EditsTheTablesThatTheTranslationsName) {
    const struct {
        std::vector<uint16_t> translations;  // language, code page, ...
        std::vector<std::u16string> tables;
        std::vector<bool> edited;
    } cases[] = {
        {{0x0407, 0x04B0}, {u"040904B0", u"040704B0"}, {false, true}},
        {{0x0409, 0x04B0, 0x0407, 0x04B0}, {u"040904B0", u"040704B0"}, {true, true}},
        {{0x0407, 0x04B0}, {u"040904B0", u"040704b0"}, {false, true}},
        {{0x0C0A, 0x04E4}, {u"040904B0", u"040704B0"}, {true, false}},
        {{}, {u"041104B0"}, {true}},
    };
    for (const auto& c : cases) {
        VersionNode root = emptyVersionInfo();
        root.children[0].children.clear();
        for (const std::u16string& key : c.tables)
            root.children[0].children.push_back(
                VersionNode{key, 1, {}, {VersionNode{u"ProductName", 1, {'o', 0, 0, 0}, {}}}});
        Bytes translation;
        for (uint16_t v : c.translations) append16(translation, v);
        root.children[1].children[0].value = translation;
        VersionEdits edits;
        edits.strings = {{u"ProductName", u"My App"}};
        std::string error;
        ASSERT_TRUE(editVersionInfo(root, edits, error)) << error;
        VersionNode back;
        ASSERT_TRUE(parseVersionInfo(serializeVersionInfo(root), back, error)) << error;
        for (size_t i = 0; i < c.tables.size(); ++i) {
            const VersionNode& value = back.children[0].children[i].children[0];
            EXPECT_EQ(value.value.size(), c.edited[i] ? 14u : 4u) << "table " << i << " of case " << &c - cases;
        }
        EXPECT_EQ(versionString(back, u"ProductName"), u"My App") << "case " << &c - cases;
    }
}

}  // namespace
