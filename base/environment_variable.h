#pragma once
#include <string>

// The value of the process environment variable `name`, whatever its
// length; empty when it is not set.
std::string environmentVariable(const std::string& name);
