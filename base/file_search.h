#pragma once
#include <string>

// A file-system search for exactly `path` finds an entry (a file or a
// folder; wildcards are the caller's to avoid).
bool fileSearchFinds(const std::string& path);
