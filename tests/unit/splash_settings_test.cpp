#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "settings/settings_keys.h"
#include "splash/splash_settings.h"

namespace {

TEST(SplashSettings, OnlyTheExactSwitchesSuppressTheSplash) {
    EXPECT_FALSE(splashSuppressed({}));
    EXPECT_TRUE(splashSuppressed({"doc.txt", "-nosplash"}));
    EXPECT_TRUE(splashSuppressed({"/nosplash"}));
    EXPECT_FALSE(splashSuppressed({"-NOSPLASH", "/NoSplash", "-nosplash ", "--nosplash", "nosplash"}));
}

// The settings pass takes a keyword of these rows when its index is 0.
bool taken(SettingId id, const std::string& value) { return keywordIndex(settingKey(id), value) == 0; }

TEST(SplashSettings, NativePreferenceIsYesInAnyCase) {
    for (SettingId id : {SettingId::PrefferNativeSplash, SettingId::PreferNativeSplash}) {
        for (const char* yes : {"Yes", "yes", "YES", "yEs"}) EXPECT_TRUE(taken(id, yes)) << yes;
        for (const char* no : {"", "y", "true", "1", "Yes ", " yes", "yess", "no", "Y\xC5S"})
            EXPECT_FALSE(taken(id, no)) << no;
    }
}

TEST(SplashSettings, ShadowOnlyForExactlyTrue) {
    EXPECT_TRUE(taken(SettingId::SplashScreenShadow, "true"));
    for (const char* no : {"", "True", "TRUE", "yes", "1", "true "})
        EXPECT_FALSE(taken(SettingId::SplashScreenShadow, no)) << no;
}

TEST(SplashSettings, PlacementCentresOnTheFullScreenTruncating) {
    struct Case {
        int screenWidth, screenHeight, width, height;
        int left, top, right, bottom;
    };
    const Case cases[] = {
        {1024, 768, 300, 200, 362, 284, 662, 484},
        // 101 pixels wider than the screen: -101 / 2 truncates to -50.
        {1024, 768, 1125, 869, -50, -50, 1075, 819},
        {1024, 768, 301, 201, 361, 283, 662, 484},
        {1024, 768, 0, 0, 512, 384, 512, 384},
    };
    for (const Case& c : cases) {
        SplashRect r = splashPlacement(c.screenWidth, c.screenHeight, c.width, c.height);
        EXPECT_EQ(r.left, c.left) << c.width << "x" << c.height;
        EXPECT_EQ(r.top, c.top) << c.width << "x" << c.height;
        EXPECT_EQ(r.right, c.right) << c.width << "x" << c.height;
        EXPECT_EQ(r.bottom, c.bottom) << c.width << "x" << c.height;
    }
}

TEST(SplashSettings, NativeLibraryLiesTwoComponentsAboveTheVmLibrary) {
    const CodePage cp = CodePage::singleByte();
    EXPECT_EQ(nativeSplashLibraryCandidate(cp, "C:\\Java\\jre\\bin\\client\\jvm.dll"),
              "C:\\Java\\jre\\bin\\splashscreen.dll");
    EXPECT_EQ(nativeSplashLibraryCandidate(cp, "C:\\jdk\\jre\\bin\\server\\jvm.dll"),
              "C:\\jdk\\jre\\bin\\splashscreen.dll");
    // Nothing to cut: the path stays whole and the search later fails.
    EXPECT_EQ(nativeSplashLibraryCandidate(cp, "jvm.dll"), "jvm.dll\\splashscreen.dll");
    EXPECT_EQ(nativeSplashLibraryCandidate(cp, ""), "");
    EXPECT_EQ(nativeSplashLibraryCandidate(cp, "\\client\\jvm.dll"), "");
    // A folder that already ends in a separator gets none added.
    EXPECT_EQ(nativeSplashLibraryCandidate(cp, "C:/jre/bin/\\client\\jvm.dll"), "C:/jre/bin/splashscreen.dll");
    EXPECT_EQ(nativeSplashLibraryCandidate(cp, "C:\\\\client\\jvm.dll"), "C:\\splashscreen.dll");
}

TEST(SplashSettings, NativeLibraryPathStepsOverDoubleByteCharacters) {
    // 0x95 0x5C is one character of code page 932: its second byte is no backslash.
    const std::string folder = "C:\\\x95\x5C";
    EXPECT_EQ(nativeSplashLibraryCandidate(CodePage::japanese(), folder + "\\client\\jvm.dll"),
              folder + "\\splashscreen.dll");
    EXPECT_EQ(nativeSplashLibraryCandidate(CodePage::singleByte(), folder + "\\client\\jvm.dll"),
              folder + "splashscreen.dll");
}

// An icon: `images` directory entries, each of 4 bytes at `offset`, in a
// file of `size` bytes.
std::string icon(int images, std::uint32_t offset, std::size_t size) {
    std::string bytes("\x00\x00\x01\x00", 4);
    bytes += static_cast<char>(images & 0xFF);
    bytes += static_cast<char>(images >> 8);
    for (int i = 0; i < images; ++i) {
        std::string entry(16, '\0');
        entry[8] = 4;
        for (int b = 0; b < 4; ++b) entry[12 + b] = static_cast<char>(offset >> (8 * b));
        bytes += entry;
    }
    bytes.resize(size, '\x11');
    return bytes;
}

// A placeable metafile header with these bounds and units per inch.
std::string placeable(int right, int bottom, int inch) {
    std::string bytes("\xD7\xCD\xC6\x9A\x00\x00", 6);
    for (int v : {0, 0, right, bottom, inch}) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>((v >> 8) & 0xFF);
    }
    bytes.resize(40, '\0');
    return bytes;
}

// An enhanced metafile header with these inclusive pixel bounds.
std::string enhanced(std::int32_t right, std::int32_t bottom, const char* signature = " EMF") {
    std::string bytes(88, '\0');
    bytes[0] = 1;
    bytes[4] = 88;
    auto put = [&](std::size_t at, std::int32_t v) {
        for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * b));
    };
    put(16, right);
    put(20, bottom);
    bytes.replace(40, 4, signature);
    return bytes;
}

TEST(SplashSettings, SplashFormatsAreToldByTheirSignatureAndHeaders) {
    const struct {
        std::string bytes;
        SplashImageFormat format;
    } cases[] = {
        {"BM\x36\x00", SplashImageFormat::Bmp},
        {"\xFF\xD8\xFF\xE0", SplashImageFormat::Jpeg},
        {"GIF87a", SplashImageFormat::Gif},
        {"GIF89a\x01", SplashImageFormat::Gif},
        {"\x89PNG\r\n\x1A\n", SplashImageFormat::Png},
        {icon(1, 22, 26), SplashImageFormat::Icon},
        {icon(2, 38, 46), SplashImageFormat::Icon},
        // The directory claims more than the file holds, or an image lies
        // (partly) outside it, or there is none.
        {std::string("\x00\x00\x01\x00\xFF\xFF", 6) + std::string(64, '\x10'), SplashImageFormat::None},
        {icon(1, 22, 25), SplashImageFormat::None},
        {icon(1, 0xFFFFFFFF, 26), SplashImageFormat::None},
        {icon(2, 22, 46), SplashImageFormat::None},
        {icon(0, 0, 26), SplashImageFormat::None},
        {std::string("\x00\x00\x01\x00\x01", 5), SplashImageFormat::None},
        {std::string("\x00\x00\x02\x00\x01\x00", 6), SplashImageFormat::None},  // cursor
        {placeable(1440, 720, 1440), SplashImageFormat::Metafile},              // 96 x 48 pixels
        {placeable(0x7FFF, 0x7FFF, 1), SplashImageFormat::None},                // millions of pixels
        {placeable(1440, 720, 0), SplashImageFormat::None},
        {placeable(1440, 720, 1440).substr(0, 21), SplashImageFormat::None},
        {"\xD7\xCD\xC6\x9A", SplashImageFormat::None},
        {enhanced(99, 49), SplashImageFormat::Metafile},
        {enhanced(99999, 49), SplashImageFormat::None},
        {enhanced(-1, 49), SplashImageFormat::None},
        {enhanced(99, 49, "XEMF"), SplashImageFormat::None},
        {enhanced(99, 49).substr(0, 87), SplashImageFormat::None},
        {std::string("\x01\x00\x00\x00\x6C\x00", 6), SplashImageFormat::None},
        {"II*\x00", SplashImageFormat::None},  // TIFF
        {"B", SplashImageFormat::None},
        {"GIF88a", SplashImageFormat::None},
        {"\x89PNG\r\n\x1A", SplashImageFormat::None},
        {"\xFF\xD8", SplashImageFormat::None},
        {"", SplashImageFormat::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splashImageFormat(c.bytes.data(), c.bytes.size()), c.format) << testing::PrintToString(c.bytes);
}

}  // namespace
