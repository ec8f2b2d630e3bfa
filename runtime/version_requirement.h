#pragma once
// The phrase that tells the user which Java version the application needs,
// and the "JRE Not Found" message that quotes it.
#include <string>

#include "base/java_version.h"
#include "settings/jvm_type.h"

// "latest version", "maximum version 1.6", "minimum version 1.5",
// "version 1.6.0.10 is required" or "version between 1.5 and 1.6",
// chosen by which of the two bounds is set (string table texts).
std::string requirementText(const JavaVersion& minimum, const JavaVersion& maximum);

// The "JRE Not Found" message with the requirement text filled in; the
// server-VM wording only for JvmType::Server.
std::string jreNotFoundMessage(JvmType jvmType, const JavaVersion& minimum, const JavaVersion& maximum);

// The message for a search that found runtimes of the other architecture
// only, naming both: "... they are 64-bit; this application needs a 32-bit
// Java runtime." in a 32-bit process.
std::string otherArchitectureMessage();
