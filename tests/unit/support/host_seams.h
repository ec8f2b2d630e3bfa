#pragma once
// The host tests' stand-ins for the error reports: every report is kept
// here instead of being shown, and loadString answers the real texts.
#include <string>
#include <vector>

#include "base/messages.h"

std::vector<std::string>& recordedReports();
