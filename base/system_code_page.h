#pragma once
#include "base/code_page.h"

// The ANSI code page of the system with the space class of the calling
// thread's locale, filled on first use. Call it only after the entry
// function has set the thread locale.
const CodePage& systemCodePage();

// The wide text `name` in the ANSI code page, only when every character
// has its exact counterpart there: a best-fit text ("O.JAR" for "\u03A9.JAR")
// may name another file. False (`ansi` untouched) otherwise.
bool exactAnsiName(const wchar_t* name, std::string& ansi);
