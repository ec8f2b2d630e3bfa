#pragma once
#include <string>

// The settings text embedded in the executable, deciphered with the
// Upgrade Code, in the ANSI code page; empty when the executable carries no
// block or it cannot be deciphered.
std::string loadEmbeddedSettingsText(const std::string& upgradeCode);
