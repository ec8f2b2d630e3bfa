#include "settings/known_sections.h"

#include "base/trace.h"

namespace {

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// What of a name counts when names are compared: control bytes (the DOS end
// of file among them) and the hyphen and apostrophe, which a word-sort
// comparison ignores, are dropped, blanks around the rest trimmed and ASCII
// letters folded. False when a byte of the name lies outside ASCII.
bool comparisonKey(const std::string& name, std::string& key) {
    key.clear();
    for (char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) return false;
        if (byte < ' ' || byte == 0x7F || c == '-' || c == '\'') continue;
        if (c == ' ' && key.empty()) continue;
        key += foldAscii(c);
    }
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return true;
}

}  // namespace

bool sectionMayBeListed(const std::vector<std::string>& sections, const std::string& section) {
    std::string wanted, listed;
    // A name the comparison here cannot judge is always read.
    if (!comparisonKey(section, wanted) || wanted.empty()) return true;
    for (const std::string& name : sections) {
        if (!comparisonKey(name, listed) || listed == wanted) return true;
    }
    return false;
}

std::vector<std::string> splitSectionNames(const char* buffer, std::size_t length) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        if (i < length && buffer[i] != '\0') continue;
        if (i > start) names.emplace_back(buffer + start, i - start);
        start = i + 1;
    }
    return names;
}

const KnownSectionsReader::Listing& KnownSectionsReader::listing(const std::string& file) const {
    std::uint64_t stamp = 0;
    const bool stamped = lister_.stamp(file, stamp);
    Listing* kept = nullptr;
    for (Listing& known : known_) {
        if (known.file != file) continue;
        if (stamped && known.stamped && known.stamp == stamp) return known;
        kept = &known;
        break;
    }
    if (!kept) {
        known_.push_back(Listing{file, 0, false, false, {}});
        kept = &known_.back();
    }
    kept->stamp = stamp;
    kept->stamped = stamped;
    // No section named: only a file that does not exist surely has none (a
    // locked one lists none, too); its creation changes the stamp.
    kept->listed = stamped && lister_.sectionNames(file, kept->sections) && (!kept->sections.empty() || stamp == 0);
    if (tracing()) {
        trace("settings", {"sections of ", file, ": ",
                           !kept->listed            ? "not listed, every key is read"
                           : kept->sections.empty() ? "none"
                                                    : traceList(kept->sections)});
    }
    return *kept;
}

std::string KnownSectionsReader::read(const std::string& file, const std::string& section,
                                      const std::string& key) const {
    if (skips(file, section)) return std::string();
    return reader_.read(file, section, key);
}

std::vector<std::string> KnownSectionsReader::readSection(const std::string& file, const std::string& section) const {
    if (skips(file, section)) return {};
    return reader_.readSection(file, section);
}

bool KnownSectionsReader::skips(const std::string& file, const std::string& section) const {
    for (const Listing& known : known_) {
        // A section the list names is read from the system as it is now.
        if (known.file == file && known.stamped && known.listed && sectionMayBeListed(known.sections, section))
            return false;
    }
    const Listing& known = listing(file);
    return known.listed && !sectionMayBeListed(known.sections, section);
}
