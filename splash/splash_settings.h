#pragma once
// The splash screen's decisions on plain values: whether a start shows one,
// where the own window goes, which pictures it takes, where the runtime's
// native splash library lies. Its keys' keyword rules are the settings
// table's (settings/settings_keys.h).
#include <cstddef>
#include <string>
#include <vector>

#include "base/code_page.h"

// An argument is exactly "-nosplash" or "/nosplash" (case matters).
bool splashSuppressed(const std::vector<std::string>& arguments);

struct SplashRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
// An image of width x height centred on a screen of the given full size;
// the halves truncate toward zero, so an image wider than the screen sticks
// out equally on both sides (left is negative).
SplashRect splashPlacement(int screenWidth, int screenHeight, int width, int height);

// The picture formats a splash may be: told by the file's first bytes, so
// that nothing else (cursors, TIFF, ...) ever reaches a decoder. `bytes`
// is the whole file: an icon counts only when its directory holds at least
// one image and every image lies inside the file, and a metafile only when
// its header gives it a size of at most 8,192 pixels a side, so that a
// malformed one is refused before it is decoded.
// Icon and Metafile come last: their headers are checked.
enum class SplashImageFormat { None, Bmp, Jpeg, Gif, Png, Icon, Metafile };
SplashImageFormat splashImageFormat(const void* bytes, std::size_t count);

// Where the runtime of `vmLibraryPath` keeps "splashscreen.dll": two
// components above the VM library (C:\jre\bin\client\jvm.dll gives
// C:\jre\bin\splashscreen.dll); empty when nothing is left after the cut.
std::string nativeSplashLibraryCandidate(const CodePage& cp, const std::string& vmLibraryPath);
