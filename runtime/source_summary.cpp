#include "runtime/source_summary.h"

#include "base/decimal_text.h"

void SourceSummary::add(std::string entry, const char* verdict) {
    entry += ' ';
    entry += verdict;
    entries_.push_back(std::move(entry));
}

std::string SourceSummary::text() const {
    if (absent_) return "key absent";
    if (entries_.empty()) return "key present, no versions";
    std::string text = decimalText(entries_.size());
    text += entries_.size() == 1 ? " version: " : " versions: ";
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i) text += ", ";
        text += entries_[i];
    }
    return text;
}
