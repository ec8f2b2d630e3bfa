#pragma once
// The Java runtime's own splash library, "splashscreen.dll", beside the
// chosen VM library's folders.
#include <string>

struct SplashScreen;

// The library's full path for the runtime of `vmLibraryPath`, or empty
// when the file system has no such file.
std::string findNativeSplashLibrary(const std::string& vmLibraryPath);
// Loads the library at `libraryPath` (never unloaded) and hands it
// `imagePath`. Its "SplashClose" entry, even null, replaces (after calling)
// any held in `splash.nativeClose`, whether or not the start succeeds. False
// when the library cannot be loaded or lacks "SplashInit",
// "SplashLoadFile" or "SplashSetFileJarName". Nothing is reported.
bool startNativeSplash(SplashScreen& splash, const std::string& libraryPath, const std::string& imagePath);
