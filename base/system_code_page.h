#pragma once
#include "base/code_page.h"

// The ANSI code page of the system with the space class of the calling
// thread's locale, filled on first use. Call it only after the entry
// function has set the thread locale.
const CodePage& systemCodePage();
