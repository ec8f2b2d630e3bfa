#include "splash/splash_settings.h"

#include <cstdint>

#include "base/command_line.h"
#include "vmhost/vm_options.h"

bool splashSuppressed(const std::vector<std::string>& arguments) {
    return findArgument(arguments, "-nosplash") >= 0 || findArgument(arguments, "/nosplash") >= 0;
}

SplashRect splashPlacement(int screenWidth, int screenHeight, int width, int height) {
    SplashRect rect;
    rect.left = (screenWidth - width) / 2;
    rect.top = (screenHeight - height) / 2;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return rect;
}

namespace {

std::uint32_t wordAt(const unsigned char* data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    while (bytes--) value = value << 8 | data[at + bytes];
    return value;
}

// Little-endian 16-bit fields as the signed numbers of a metafile header.
int signedShortAt(const unsigned char* data, std::size_t at) { return static_cast<std::int16_t>(wordAt(data, at, 2)); }

bool iconDirectoryFits(const unsigned char* data, std::size_t count) {
    if (count < 6) return false;
    const std::size_t images = wordAt(data, 4, 2);
    if (images == 0 || count < 6 + 16 * images) return false;
    for (std::size_t i = 0; i < images; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const std::uint32_t size = wordAt(data, entry + 8, 4), offset = wordAt(data, entry + 12, 4);
        if (size == 0 || offset < 6 + 16 * images || offset > count || size > count - offset) return false;
    }
    return true;
}

bool sideFits(long side) { return side > 0 && side <= 8192; }

// Placeable: the bounds in units of which `inch` make an inch (96 pixels).
// Enhanced: the bounds in pixels, inclusive.
bool metafileSizeFits(const unsigned char* data, std::size_t count, bool placeable) {
    if (placeable) {
        if (count < 22) return false;
        const long inch = static_cast<long>(wordAt(data, 14, 2));
        if (inch == 0) return false;
        return sideFits((signedShortAt(data, 10) - signedShortAt(data, 6)) * 96L / inch) &&
               sideFits((signedShortAt(data, 12) - signedShortAt(data, 8)) * 96L / inch);
    }
    if (count < 88 || wordAt(data, 40, 4) != 0x464D4520u) return false;  // " EMF"
    const auto at = [&](std::size_t i) { return static_cast<long>(static_cast<std::int32_t>(wordAt(data, i, 4))); };
    return sideFits(at(16) - at(8) + 1) && sideFits(at(20) - at(12) + 1);
}

}  // namespace

SplashImageFormat splashImageFormat(const void* bytes, std::size_t count) {
    struct Signature {
        const char* bytes;
        std::size_t size;
        SplashImageFormat format;
    };
    static const Signature signatures[] = {
        {"BM", 2, SplashImageFormat::Bmp},
        {"\xFF\xD8\xFF", 3, SplashImageFormat::Jpeg},
        {"GIF87a", 6, SplashImageFormat::Gif},
        {"GIF89a", 6, SplashImageFormat::Gif},
        {"\x89PNG\r\n\x1A\n", 8, SplashImageFormat::Png},
        {"\x00\x00\x01\x00", 4, SplashImageFormat::Icon},
        {"\xD7\xCD\xC6\x9A", 4, SplashImageFormat::Metafile},
        {"\x01\x00\x00\x00", 4, SplashImageFormat::Metafile},
    };
    const auto* data = static_cast<const unsigned char*>(bytes);
    for (const Signature& signature : signatures) {
        if (count < signature.size) continue;
        std::size_t i = 0;
        while (i < signature.size && data[i] == static_cast<unsigned char>(signature.bytes[i])) ++i;
        if (i < signature.size) continue;
        if (signature.format == SplashImageFormat::Icon && !iconDirectoryFits(data, count))
            return SplashImageFormat::None;
        if (signature.format == SplashImageFormat::Metafile && !metafileSizeFits(data, count, data[0] == 0xD7))
            return SplashImageFormat::None;
        return signature.format;
    }
    return SplashImageFormat::None;
}

std::string nativeSplashLibraryCandidate(const CodePage& cp, const std::string& vmLibraryPath) {
    std::string folder = stripPathComponents(cp, vmLibraryPath, 2);
    if (folder.empty()) return folder;
    // A second byte of a double-byte character can equal "\" or "/": only a
    // whole last character counts.
    std::size_t last = 0;
    for (std::size_t i = 0; i < folder.size(); i = cp.next(folder, i)) last = i;
    if (folder.size() - last != 1 || (folder[last] != '\\' && folder[last] != '/')) folder += '\\';
    return folder + "splashscreen.dll";
}
