#include "base/command_line.h"

#include <windows.h>

#include "base/system_code_page.h"
#include "base/trace.h"

namespace {

std::u16string systemWideSpaces() {
    const CodePage& cp = systemCodePage();
    std::u16string singleBytes(256, u'\0');
    for (int b = 1; b < 256; ++b) {
        if (!cp.space[b] || cp.leadByte[b]) continue;
        char byte = static_cast<char>(b);
        WCHAR unit = 0;
        if (MultiByteToWideChar(CP_ACP, 0, &byte, 1, &unit, 1) == 1) singleBytes[b] = unit;
    }
    return wideSpacesOf(cp, singleBytes);
}

// Whether the ANSI code page holds every character of `text` (no best-fit
// stand-ins such as "U" for "\u00DC").
bool fitsCodePage(const std::u16string& text) {
    if (text.empty()) return true;
    BOOL usedDefault = FALSE;
    const auto* wide = reinterpret_cast<const WCHAR*>(text.c_str());
    int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, &usedDefault);
    return size > 0 && !usedDefault;
}

}  // namespace

Arguments readCommandLine(bool standard) {
    Arguments arguments;
    const char* commandLine = GetCommandLineA();
    static_assert(sizeof(WCHAR) == sizeof(char16_t), "UTF-16 code units");
    const WCHAR* wideLine = GetCommandLineW();
    const std::u16string wide = wideLine ? reinterpret_cast<const char16_t*>(wideLine) : u"";
    arguments.ansi = argumentsFromCommandLine(systemCodePage(), commandLine ? commandLine : "");
    // The ANSI list only tells the launcher's own options ("-nosplash"),
    // which both rules give alike; main gets the wide one.
    arguments.wide =
        standard ? standardArgumentsFromCommandLine(wide) : argumentsFromCommandLine(systemWideSpaces(), wide);
    if (tracing()) {
        trace("command line", commandLine ? commandLine : "");
        trace("arguments", {traceNumber(arguments.ansi.size()), " ", traceList(arguments.ansi),
                            " (wide command line: ", traceNumber(arguments.wide.size()), ")"});
        // What main gets of an argument the code page cannot hold, beside
        // what the ANSI command line made of it.
        for (std::size_t i = 0; i < arguments.wide.size(); ++i) {
            if (fitsCodePage(arguments.wide[i])) continue;
            const std::string ansi = i < arguments.ansi.size() ? arguments.ansi[i] : std::string();
            trace("arguments", {"argument ", traceNumber(static_cast<std::int64_t>(i + 1)), " outside the code page: ",
                                traceUtf8(arguments.wide[i]), " in UTF-8 (ANSI: ", ansi, ")"});
        }
    }
    return arguments;
}
