#include <gtest/gtest.h>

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

TEST(SplashSettings, OnlyBmpJpegGifAndPngAreSplashFormats) {
    const struct {
        std::string bytes;
        SplashImageFormat format;
    } cases[] = {
        {"BM\x36\x00", SplashImageFormat::Bmp},
        {"\xFF\xD8\xFF\xE0", SplashImageFormat::Jpeg},
        {"GIF87a", SplashImageFormat::Gif},
        {"GIF89a\x01", SplashImageFormat::Gif},
        {"\x89PNG\r\n\x1A\n", SplashImageFormat::Png},
        {std::string("\x00\x00\x01\x00\xFF\xFF", 6), SplashImageFormat::None},  // icon
        {std::string("\x00\x00\x02\x00\x01\x00", 6), SplashImageFormat::None},  // cursor
        {"\xD7\xCD\xC6\x9A", SplashImageFormat::None},                          // placeable metafile
        {std::string("\x01\x00\x00\x00\x6C\x00", 6), SplashImageFormat::None},  // enhanced metafile
        {"II*\x00", SplashImageFormat::None},                                   // TIFF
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
