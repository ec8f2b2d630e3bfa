#pragma once
// An in-memory file layer: values by file, section and key (matched
// exactly), and a record of every read in order.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "settings/profile_reader.h"

class FakeProfileReader : public ProfileReader {
public:
    void set(const std::string& file, const std::string& section, const std::string& key, const std::string& value) {
        values_[std::make_tuple(file, section, key)] = value;
    }

    std::string read(const std::string& file, const std::string& section, const std::string& key) const override {
        reads.push_back(file + "|" + section + "|" + key);
        auto it = values_.find(std::make_tuple(file, section, key));
        return it == values_.end() ? std::string() : it->second;
    }

    void setSection(const std::string& file, const std::string& section, std::vector<std::string> lines) {
        sections_[{file, section}] = std::move(lines);
    }
    std::vector<std::string> readSection(const std::string& file, const std::string& section) const override {
        reads.push_back(file + "|" + section + "|*");  // "*": the whole section
        auto it = sections_.find({file, section});
        return it == sections_.end() ? std::vector<std::string>() : it->second;
    }

    mutable std::vector<std::string> reads;

private:
    std::map<std::tuple<std::string, std::string, std::string>, std::string> values_;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> sections_;
};
