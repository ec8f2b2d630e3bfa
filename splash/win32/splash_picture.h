#pragma once
// The picture a splash window shows. Win32 glue, used only on the splash
// thread (and by tests).
#include <windows.h>

#include <cstddef>
#include <string>

#include "base/win32/glue_handles.h"
#include "splash/win32/splash_window.h"

struct IPicture;

// A picture that lives only while the window is made: a BMP, JPEG or GIF
// loaded through the system's OLE picture support, a PNG (or what that
// refuses) decoded by the Windows Imaging Component, then rendered once
// into the window's bitmap. Bytes of any other format are never decoded.
class SplashPicture {
public:
    explicit SplashPicture(SplashWindow& target) : target_(target) {}
    ~SplashPicture();
    SplashPicture(const SplashPicture&) = delete;
    SplashPicture& operator=(const SplashPicture&) = delete;

    bool loadFromFile(const std::string& path);
    bool loadFromMemory(const void* bytes, std::size_t count);
    // The imaging-component path alone, for the same four formats.
    bool decodeWithImagingComponent(const void* bytes, std::size_t count);
    // Width and height in screen pixels; 0 and 0 without a picture.
    void sizeInPixels(int& width, int& height) const;
    // Replaces the target's bitmap with the picture drawn upright.
    void renderToBitmap(HWND window);
    // The decoded image has pixels that are not fully opaque.
    bool translucent() const { return decoded_ && translucent_; }

private:
    void release();

    SplashWindow& target_;
    IPicture* picture_ = nullptr;
    // A decoded image: a top-down 32-bit DIB section with premultiplied alpha.
    UniqueGdiObject decoded_;
    int decodedWidth_ = 0;
    int decodedHeight_ = 0;
    bool translucent_ = false;
};
