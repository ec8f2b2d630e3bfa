#pragma once
#include <memory>

// The launcher's own splash window; it is created by the splash start and
// owned by the Launcher. Its definition lives with the splash glue.
class SplashWindow;

struct SplashWindowDeleter {
    void operator()(SplashWindow* window) const noexcept;
};
using SplashWindowPtr = std::unique_ptr<SplashWindow, SplashWindowDeleter>;
