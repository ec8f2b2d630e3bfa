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

// A little-endian field of a header.
std::uint32_t fieldAt(const unsigned char* data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    while (bytes--) value = value << 8 | data[at + bytes];
    return value;
}

// An icon: at least one image, each inside the file. A placeable metafile:
// its bounds, in units of which the header's count make an inch of 96
// pixels. An enhanced one: its bounds in pixels, inclusive. At most 8,192
// pixels a side.
bool headerFits(const unsigned char* data, std::size_t count, SplashImageFormat format) {
    if (format == SplashImageFormat::Icon) {
        if (count < 6) return false;
        const std::size_t images = fieldAt(data, 4, 2), directory = 6 + 16 * images;
        if (images == 0 || count < directory) return false;
        for (std::size_t entry = 6; entry < directory; entry += 16) {
            const std::uint32_t size = fieldAt(data, entry + 8, 4), offset = fieldAt(data, entry + 12, 4);
            if (size == 0 || offset < directory || offset > count || size > count - offset) return false;
        }
        return true;
    }
    if (data[0] == 0xD7) {
        if (count < 22) return false;
        const long inch = static_cast<long>(fieldAt(data, 14, 2));
        for (std::size_t at = 6; at <= 8; at += 2) {
            const long units = static_cast<std::int16_t>(fieldAt(data, at + 4, 2)) -
                               static_cast<std::int16_t>(fieldAt(data, at, 2));
            if (units <= 0 || units * 96 > 8192L * inch) return false;
        }
        return true;
    }
    if (count < 88 || fieldAt(data, 40, 4) != 0x464D4520u) return false;  // " EMF"
    for (std::size_t at = 8; at <= 12; at += 4) {
        if (fieldAt(data, at + 8, 4) - fieldAt(data, at, 4) >= 8192) return false;
    }
    return true;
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
        if (signature.format >= SplashImageFormat::Icon && !headerFits(data, count, signature.format))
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
