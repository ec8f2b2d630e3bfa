#pragma once
// The record a test reads back: lines appended to the file named by
// TESTVM_RECORD, each written through at once so that a process which ends
// abruptly (System.exit, a crash) keeps what it had recorded.
#include <string>

namespace testvm {

// Appends `line` and "\n". Does nothing when TESTVM_RECORD is unset.
void record(const std::string& line);

// The environment variable as GetEnvironmentVariableA sees it; false when it
// is not set.
bool environmentVariable(const char* name, std::string& value);

}  // namespace testvm
