#include "launcher/command_line.h"

#include <windows.h>

#include "launcher/launcher.h"
#include "launcher/system_code_page.h"

void parseCommandLine(Launcher& launcher) {
    const char* commandLine = GetCommandLineA();
    launcher.arguments = argumentsFromCommandLine(systemCodePage(), commandLine ? commandLine : "");
}
