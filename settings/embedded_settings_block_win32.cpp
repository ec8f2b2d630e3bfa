#include "settings/embedded_settings_block.h"

// The block reader comes later; until then every executable behaves as one
// built without the block.
std::string loadEmbeddedSettingsText(const std::string&) { return std::string(); }
