#pragma once
// A static text control made into a hyperlink to the address it shows:
// underlined in the browser's link colours (blue, purple once visited,
// where the browser sets none), a hand cursor, a tooltip with the address,
// and a click opens the address with the shell.
#include <windows.h>

#include <cstdint>
#include <string>

#include "base/win32/glue_handles.h"

class Hyperlink {
public:
    Hyperlink() = default;
    Hyperlink(const Hyperlink&) = delete;
    Hyperlink& operator=(const Hyperlink&) = delete;
    ~Hyperlink();

    // Takes over `control` until it is destroyed; the object must outlive it.
    void attach(HWND control);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void paint();

    HWND control_ = nullptr;
    WNDPROC original_ = nullptr;
    UniqueGdiObject font_;  // the control's font, underlined
    std::string address_;
    std::uint32_t colour_ = RGB(0, 0, 255);
    std::uint32_t visitedColour_ = RGB(128, 0, 128);
    bool visited_ = false;
};
