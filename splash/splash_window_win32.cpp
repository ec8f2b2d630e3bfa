#include "splash/splash_window.h"

// The splash window is not built yet: no Launcher ever holds one, so there
// is nothing to release beyond the object itself.
class SplashWindow {};

void SplashWindowDeleter::operator()(SplashWindow* window) const noexcept { delete window; }
