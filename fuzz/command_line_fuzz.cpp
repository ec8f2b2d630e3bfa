// The launcher's argument splitting, with single- and double-byte code pages.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "base/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const CodePage cp = input.codePage();
    const std::string text = input.rest();

    std::vector<std::string> pieces;
    splitArguments(cp, text, pieces);
    std::size_t total = 0;
    for (const std::string& p : pieces) total += p.size();
    FUZZ_CHECK(total <= text.size());
    FUZZ_CHECK(pieces.size() <= text.size());

    // The pieces written back, quoted where they may hold a blank, split
    // into the same pieces. A piece with a quote inside came from an
    // unquoted stretch: it holds no single-byte blank and does not start
    // with a quote.
    bool danglingLead = false;
    std::string rebuilt;
    for (const std::string& p : pieces) {
        danglingLead = danglingLead || endsInLeadByte(cp, p);
        if (!rebuilt.empty()) rebuilt += ' ';
        if (findChar(cp, p, '"') != std::string::npos) {
            FUZZ_CHECK(p[0] != '"');
            FUZZ_CHECK(findChar(cp, p, ' ') == std::string::npos);
            rebuilt += p;
        } else {
            rebuilt += '"' + p + '"';
        }
    }
    if (!danglingLead) {
        std::vector<std::string> again;
        splitArguments(cp, rebuilt, again);
        FUZZ_CHECK(again == pieces);
    }

    // A whole command line: its first piece is the executable.
    std::vector<std::string> arguments = argumentsFromCommandLine(cp, text);
    std::vector<std::string> all;
    splitArguments(cp, trimSpaces(cp, text), all);
    FUZZ_CHECK(all.empty() ? arguments.empty() : std::vector<std::string>(all.begin() + 1, all.end()) == arguments);
    return 0;
}
