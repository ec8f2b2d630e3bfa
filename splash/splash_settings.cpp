#include "splash/splash_settings.h"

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
    };
    const auto* data = static_cast<const unsigned char*>(bytes);
    for (const Signature& signature : signatures) {
        if (count < signature.size) continue;
        std::size_t i = 0;
        while (i < signature.size && data[i] == static_cast<unsigned char>(signature.bytes[i])) ++i;
        if (i == signature.size) return signature.format;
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
