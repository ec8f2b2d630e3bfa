#include "vmhost/vm_options.h"

#include "base/decimal_text.h"

namespace {

const std::size_t npos = std::string::npos;

// The last character of `text` when it is a single byte; '\0' when the text
// is empty or ends in a double-byte character (whose second byte may look
// like a letter or a ';').
char lastSingleByte(const CodePage& cp, const std::string& text) {
    std::size_t last = npos;
    for (std::size_t i = 0; i < text.size(); i = cp.next(text, i)) last = i;
    if (last == npos || last + 1 != text.size()) return '\0';
    return text[last];
}

std::string withSeparator(const CodePage& cp, const std::string& text) {
    return lastSingleByte(cp, text) == ';' ? text : text + ";";
}

// The quote that closes the stretch opened at `open`: the next double quote,
// or the one right after it when the quote is doubled; npos when the
// opening quote has no partner.
std::size_t closingQuote(const CodePage& cp, const std::string& text, std::size_t open) {
    std::size_t close = findChar(cp, text, '"', open + 1);
    if (close != npos && close + 1 < text.size() && text[close + 1] == '"') ++close;
    return close;
}

// The first blank at or after `from` outside a quoted stretch.
std::size_t findVmSeparator(const CodePage& cp, const std::string& text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size()) {
        if (text[i] == ' ') return i;
        if (text[i] == '"') {
            std::size_t close = closingQuote(cp, text, i);
            if (close != npos) {
                i = close + 1;
                continue;
            }
        }
        i = cp.next(text, i);
    }
    return npos;
}

// The module-system options that the Java launcher takes with their value as
// the next word and hands to the VM as "name=value": the VM's creation
// interface knows only that one-word form. "-p" is the short form of
// "--module-path".
const char* const twoWordOptions[] = {
    "--module-path", "--upgrade-module-path", "--add-modules", "--enable-native-access", "--limit-modules",
    "--add-exports", "--add-opens",           "--add-reads",   "--patch-module",         "-p",
};

// The one-word name of `word` when it is one of the two-word options; null
// otherwise.
const char* twoWordOptionName(const std::string& word) {
    for (const char* name : twoWordOptions) {
        if (word == name) return word == "-p" ? "--module-path" : name;
    }
    return nullptr;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSingleByteAt(const CodePage& cp, const std::string& text, std::size_t i) { return cp.next(text, i) == i + 1; }

// Absurdly long digit runs must not overflow; no real size comes near this.
const std::uint64_t kNumberCap = 0xFFFFFFFFull;

std::uint64_t appendDigit(std::uint64_t number, char digit) {
    number = number * 10 + static_cast<std::uint64_t>(digit - '0');
    return number > kNumberCap ? kNumberCap : number;
}

}  // namespace

std::string stripPathComponents(const CodePage& cp, const std::string& path, int count) {
    std::string result = path;
    for (int step = 0; step < count; ++step) {
        std::size_t slash = findLastChar(cp, result, '\\');
        if (slash != npos) result.erase(slash);
    }
    return result;
}

std::string runtimeHome(const CodePage& cp, const std::string& vmLibraryPath) {
    return stripPathComponents(cp, vmLibraryPath, 3);
}

std::string runtimeFolder(const CodePage& cp, const std::string& vmLibraryPath) {
    return runtimeHome(cp, vmLibraryPath) + "\\";
}

std::string runtimeBinFolder(const CodePage& cp, const std::string& vmLibraryPath) {
    return stripPathComponents(cp, vmLibraryPath, 2);
}

std::string nativeLibraryPathText(const CodePage& cp, const std::string& libraryPath, const std::string& modulePath,
                                  const std::string& vmLibraryPath) {
    std::size_t slash = findLastChar(cp, modulePath, '\\');
    std::string moduleFolder = slash == npos ? std::string() : modulePath.substr(0, slash + 1);
    return withSeparator(cp, libraryPath) + moduleFolder + ";." + ";%Path%" + ";" + runtimeFolder(cp, vmLibraryPath) +
           "lib";
}

std::string newPathText(const CodePage& cp, const std::string& systemPath, const std::string& binFolder) {
    std::string head = systemPath.empty() ? std::string() : withSeparator(cp, systemPath);
    return head + "%Path%;" + binFolder;
}

std::vector<std::string> splitVmParameters(const CodePage& cp, const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t separator = findVmSeparator(cp, text, position);
        std::size_t end = separator == npos ? text.size() : separator;
        if (end > position) pieces.push_back(text.substr(position, end - position));
        if (separator == npos) break;
        position = separator;
        while (position < text.size() && text[position] == ' ') ++position;
    }
    return joinTwoWordOptions(cp, pieces);
}

std::vector<std::string> joinTwoWordOptions(const CodePage& cp, const std::vector<std::string>& pieces) {
    std::vector<std::string> options;
    options.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const char* name = twoWordOptionName(removeQuotes(cp, pieces[i]));
        // As in the Java launcher, a next word that begins with "-" is no
        // value: the option goes on alone and the VM reports it.
        if (name && i + 1 < pieces.size() && removeQuotes(cp, pieces[i + 1]).compare(0, 1, "-") != 0) {
            options.push_back(std::string(name) + "=" + pieces[++i]);
        } else {
            options.push_back(pieces[i]);
        }
    }
    return options;
}

std::string removeQuotes(const CodePage& cp, const std::string& piece) {
    std::string text = piece;
    std::size_t from = 0;
    for (;;) {
        std::size_t open = findChar(cp, text, '"', from);
        if (open == npos) break;
        std::size_t close = closingQuote(cp, text, open);
        if (close == npos) break;
        std::string inner = text.substr(open + 1, close - open - 1);
        text.replace(open, close - open + 1, inner);
        from = open + inner.size();
    }
    return text;
}

std::string applyMemoryPercentage(const CodePage& cp, const std::string& piece, const MemoryStatus& memory) {
    std::string name = piece.substr(0, 4);
    if (name != "-Xms" && name != "-Xmx" && name != "-Xss") return piece;
    char unit = lastSingleByte(cp, piece);
    std::uint64_t bytes;
    if (unit == 'P' || unit == 'p') {
        bytes = memory.totalPhysical;
    } else if (unit == 'T' || unit == 't') {
        bytes = memory.availableVirtual;
    } else {
        return piece;
    }
    // The unit letter ends the text that the prefix and the numbers come from.
    std::size_t unitAt = piece.size() - 1;

    std::size_t prefixEnd = 0;
    while (prefixEnd < unitAt &&
           !(isSingleByteAt(cp, piece, prefixEnd) && (isDigit(piece[prefixEnd]) || piece[prefixEnd] == ':'))) {
        prefixEnd = cp.next(piece, prefixEnd);
    }

    std::uint64_t numbers[3] = {0, 0, 0};  // percentage, lower bound MB, upper bound MB
    std::size_t group = 0;
    for (std::size_t i = prefixEnd; i < unitAt; i = cp.next(piece, i)) {
        if (!isSingleByteAt(cp, piece, i)) continue;
        if (piece[i] == ':') {
            ++group;
        } else if (isDigit(piece[i]) && group < 3) {
            numbers[group] = appendDigit(numbers[group], piece[i]);
        }
    }
    std::uint64_t percentage = numbers[0];
    std::uint64_t lower = numbers[1] * 1024;
    std::uint64_t upper = numbers[2] * 1024;

    double factor = static_cast<double>(percentage) * 0.01;
    double scaled = static_cast<double>(bytes / 1024) * factor;
    const double limit = 9223372036854775808.0;  // 2^63: beyond it the conversion is undefined
    std::uint64_t value = scaled < limit ? static_cast<std::uint64_t>(scaled) : (std::uint64_t(1) << 63);
    if (upper != 0 && value > upper) value = upper;
    if (lower > value) value = lower;
    return piece.substr(0, prefixEnd) + decimalText(value) + "K";
}

void readStackSize(const CodePage& cp, const std::string& piece, std::uint32_t& stackSize) {
    if (piece.compare(0, 4, "-Xss") != 0) return;
    std::string rest = piece.substr(4);
    if (rest.empty() || !isDigit(rest[0])) return;

    char last = lastSingleByte(cp, rest);
    std::uint32_t unit = 1;
    if (last == 'G' || last == 'g')
        unit = 1073741824u;
    else if (last == 'K' || last == 'k')
        unit = 1024u;
    else if (last == 'M' || last == 'm')
        unit = 1048576u;

    // The digits up to the last character, and the last one too when it is a digit.
    std::size_t end = isDigit(last) ? rest.size() : rest.size() - 1;
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < rest.size(); i = cp.next(rest, i)) {
        if (!isSingleByteAt(cp, rest, i)) continue;
        if (rest[i] == ':' && i + 1 < rest.size()) return;
        if (i < end && isDigit(rest[i])) number = number * 10u + static_cast<std::uint32_t>(rest[i] - '0');
    }
    stackSize = number * unit;
}

std::string processVmParameter(const CodePage& cp, const std::string& piece, const MemoryStatus& memory,
                               std::uint32_t& stackSize) {
    std::string option = applyMemoryPercentage(cp, removeQuotes(cp, piece), memory);
    readStackSize(cp, option, stackSize);
    return option;
}
