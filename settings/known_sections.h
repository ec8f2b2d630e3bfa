#pragma once
// Settings-file reads that skip what the system has already said: the
// system is asked once which sections a file has, and a lookup in a
// section the file does not have is answered "not set" without reading.
// Every other lookup is the system's own read, as before.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/profile_reader.h"

// The names of a file's sections as the system reports them.
class SectionLister {
public:
    virtual ~SectionLister() = default;
    // False when the system could not say; then nothing is skipped.
    virtual bool sectionNames(const std::string& file, std::vector<std::string>& names) const = 0;
    // What tells one state of the file from another, made of its size and
    // last-write time; 0 when there is no such file. False when the system
    // could not say; then the file is read key by key.
    virtual bool stamp(const std::string& file, std::uint64_t& stamp) const = 0;
};

// Whether a lookup of `section` could find a key in a file with these
// sections. Errs towards true: the system matches names ignoring case and
// surrounding blanks, and folds letters outside ASCII by rules of its own,
// so a listed name with such a byte could be any section, and an asked one
// is always read.
bool sectionMayBeListed(const std::vector<std::string>& sections, const std::string& section);

// The section names of a private-profile listing: names separated by NULs
// in the first `length` bytes; empty names are dropped.
std::vector<std::string> splitSectionNames(const char* buffer, std::size_t length);

// A ProfileReader over another that consults each file's section list,
// asked on the file's first read and kept while the file's stamp stays the
// same, until `forget()`. Only a read that the list would answer "not set"
// asks for the stamp again: any other goes to the system anyway. A listing that failed, or named no section of a
// file that exists, skips nothing: a file locked at that moment may be
// readable at the next. Used on one thread only.
class KnownSectionsReader : public ProfileReader {
public:
    KnownSectionsReader(const ProfileReader& reader, const SectionLister& lister) : reader_(reader), lister_(lister) {}

    std::string read(const std::string& file, const std::string& section, const std::string& key) const override;
    std::vector<std::string> readSection(const std::string& file, const std::string& section) const override;
    // Drops every kept list: the launcher has written a settings file, or
    // the user may have changed one while the launcher waited, so the next
    // read asks the system again.
    void forget() { known_.clear(); }

private:
    struct Listing {
        std::string file;
        std::uint64_t stamp;
        bool stamped;  // false: the stamp is unknown, list again at the next read
        bool listed;   // false: the system could not say or named none, read everything
        std::vector<std::string> sections;
    };
    const Listing& listing(const std::string& file) const;
    // Whether the file, as it is now, surely has no `section`.
    bool skips(const std::string& file, const std::string& section) const;

    const ProfileReader& reader_;
    const SectionLister& lister_;
    mutable std::vector<Listing> known_;
};
