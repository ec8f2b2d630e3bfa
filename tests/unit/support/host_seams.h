#pragma once
// The host tests' stand-ins for the Win32 glue: a reporter that keeps every
// report instead of showing it, and loadString answering the real texts.
#include <string>
#include <vector>

#include "base/messages.h"

class RecordingReporter final : public Reporter {
public:
    void report(const std::string& text) const override { reports.push_back(text); }

    mutable std::vector<std::string> reports;  // in the order they were made
};
