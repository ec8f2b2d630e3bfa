#pragma once
// Collects the trace lines written while it lives, for tests that check
// what a decision wrote.
#include <string>
#include <vector>

#include "base/trace.h"

class RecordingSink : public TraceSink {
public:
    RecordingSink() { setTraceSink(this); }
    ~RecordingSink() override { setTraceSink(nullptr); }
    void write(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};
