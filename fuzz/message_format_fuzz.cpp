// Message formatting: any format with any fillers stays within the limit
// and never builds more than it can keep (run with a small -malloc_limit_mb).
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "base/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::vector<Filler> fillers;
    for (int n = input.byte() % 4; n > 0; --n) {
        if (input.byte() & 1)
            fillers.emplace_back(input.text());
        else
            fillers.emplace_back(static_cast<std::int32_t>(input.number(4)));
    }
    const std::string format = input.rest();
    const std::string result = formatMessage(format, fillers);
    FUZZ_CHECK(result.size() <= 1024);
    if (format.find('%') == std::string::npos) FUZZ_CHECK(result == format.substr(0, 1024));
    // The result is cut, never changed, by the limit: a shorter format that
    // is a prefix ending before a placeholder gives a prefix of the result.
    std::size_t percent = format.find('%');
    if (percent != std::string::npos)
        FUZZ_CHECK(result.compare(0, std::min<std::size_t>(percent, 1024), format, 0,
                                  std::min<std::size_t>(percent, 1024)) == 0);
    // A lone text filler comes out as given, up to the limit.
    if (!fillers.empty() && fillers[0].isText) {
        const std::string alone = formatMessage("%s", {fillers[0]});
        FUZZ_CHECK(alone == fillers[0].text.substr(0, 1024));
    }
    return 0;
}
