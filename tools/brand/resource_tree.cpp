#include "tools/brand/resource_tree.h"

#include <algorithm>

namespace {

constexpr uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr uint32_t kNameFlag = 0x80000000u;
constexpr size_t kDirectoryHeader = 16;
constexpr size_t kDirectoryEntry = 8;
constexpr size_t kDataEntry = 16;

struct Reader {
    const Bytes& file;
    size_t root;
    size_t end;
    const RvaMapper& mapper;
    std::vector<Resource>& out;
    std::string& error;
    // Tables, entries and data may be shared by several entries, which
    // would multiply the work: a sound tree holds each once, so nothing is
    // read more often or copied more than the file could hold.
    size_t tablesSeen = 0;
    size_t entriesSeen = 0;
    size_t bytesCopied = 0;

    bool copyBytes(size_t size) {
        bytesCopied += size;
        return bytesCopied <= file.size() || fail("its entries share more data than the file holds");
    }

    bool fail(const std::string& why) {
        error = "the resource tree is damaged: " + why;
        return false;
    }

    bool name(uint32_t raw, ResourceName& result) {
        if (!(raw & kNameFlag)) {
            if (raw > 0xFFFF) return fail("an identifier is out of range");
            result = ResourceName::number(uint16_t(raw));
            return true;
        }
        size_t at = root + (raw & ~kNameFlag);
        uint16_t length;
        if (at >= end || !read16(file, at, length) || !inRange(file, at + 2, size_t(length) * 2) ||
            at + 2 + size_t(length) * 2 > end)
            return fail("a name lies outside the section");
        if (!copyBytes(size_t(length) * 2)) return false;
        result.isId = false;
        result.text.clear();
        for (size_t i = 0; i < length; ++i) result.text.push_back(char16_t(peek16(file, at + 2 + 2 * i)));
        return true;
    }

    // level 0: types, 1: names, 2: languages.
    bool table(uint32_t offset, int level, Resource& current) {
        size_t at = root + offset;
        if (++tablesSeen > std::min<size_t>(65536, file.size() / kDirectoryHeader))
            return fail("too many directory tables");
        if (at + kDirectoryHeader > end || !inRange(file, at, kDirectoryHeader))
            return fail("a directory table lies outside the section");
        size_t count = size_t(peek16(file, at + 12)) + peek16(file, at + 14);
        if (at + kDirectoryHeader + count * kDirectoryEntry > end)
            return fail("a directory table runs past the section");
        for (size_t i = 0; i < count; ++i) {
            if (++entriesSeen > file.size() / kDirectoryEntry) return fail("too many entries");
            size_t entry = at + kDirectoryHeader + i * kDirectoryEntry;
            uint32_t rawName = peek32(file, entry);
            uint32_t target = peek32(file, entry + 4);
            if (level < 2) {
                if (!(target & kSubdirectoryFlag)) return fail("a resource lies where a directory must");
                if (!name(rawName, level == 0 ? current.type : current.name)) return false;
                if (!table(target & ~kSubdirectoryFlag, level + 1, current)) return false;
            } else {
                if (target & kSubdirectoryFlag) return fail("a directory lies where a resource must");
                if ((rawName & kNameFlag) || rawName > 0xFFFF) return fail("a language is not a number");
                current.language = uint16_t(rawName);
                size_t data = root + target;
                if (data + kDataEntry > end || !inRange(file, data, kDataEntry))
                    return fail("a data entry lies outside the section");
                uint32_t rva = peek32(file, data);
                uint32_t size = peek32(file, data + 4);
                current.codePage = peek32(file, data + 8);
                size_t bytesAt;
                if (!mapper.fileOffset(rva, size, bytesAt)) return fail("a resource's bytes lie outside the file");
                // Every resource carries its own copy of its type's and its
                // name's text: shared names count once per resource.
                if (!copyBytes(size + 2 * (current.type.text.size() + current.name.text.size()))) return false;
                current.data.assign(file.begin() + bytesAt, file.begin() + bytesAt + size);
                out.push_back(current);
            }
        }
        return true;
    }
};

int compareNames(const ResourceName& a, const ResourceName& b) {
    // Named entries come first, ordered as the loader's binary search
    // expects (it compares names case-blind), then identifiers ascending.
    if (a.isId != b.isId) return a.isId ? 1 : -1;
    if (a.isId) return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
    auto upper = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; };
    size_t n = std::min(a.text.size(), b.text.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = upper(a.text[i]), y = upper(b.text[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.text.size() != b.text.size()) return a.text.size() < b.text.size() ? -1 : 1;
    return a.text < b.text ? -1 : a.text > b.text ? 1 : 0;
}

}  // namespace

bool resourceNameLess(const ResourceName& a, const ResourceName& b) { return compareNames(a, b) < 0; }

void sortResources(std::vector<Resource>& resources) {
    std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
        int t = compareNames(a.type, b.type);
        if (t) return t < 0;
        int n = compareNames(a.name, b.name);
        if (n) return n < 0;
        return a.language < b.language;
    });
}

bool readResources(const Bytes& file, size_t rootOffset, size_t sectionEnd, const RvaMapper& mapper,
                   std::vector<Resource>& resources, std::string& error) {
    resources.clear();
    Reader reader{file, rootOffset, std::min(sectionEnd, file.size()), mapper, resources, error};
    Resource current;
    return reader.table(0, 0, current);
}

Bytes buildResourceSection(const std::vector<Resource>& unsorted, uint32_t sectionRva, uint32_t timeDateStamp) {
    std::vector<Resource> resources = unsorted;
    sortResources(resources);

    // Group boundaries: for each (type, name) the range of its languages,
    // for each type the range of its names.
    struct Range {
        size_t first, last;
    };
    std::vector<Range> names, types;
    for (size_t i = 0; i < resources.size(); ++i) {
        bool newType = i == 0 || resources[i].type != resources[i - 1].type;
        if (newType || resources[i].name != resources[i - 1].name) names.push_back({i, i});
        names.back().last = i + 1;
        if (newType) types.push_back({names.size() - 1, 0});
        types.back().last = names.size();
    }

    // The parts in the order they are laid out.
    size_t typeTablesAt = kDirectoryHeader + types.size() * kDirectoryEntry;
    size_t languageTablesAt = typeTablesAt + types.size() * kDirectoryHeader + names.size() * kDirectoryEntry;
    size_t dataEntriesAt = languageTablesAt + names.size() * kDirectoryHeader + resources.size() * kDirectoryEntry;
    size_t stringsAt = dataEntriesAt + resources.size() * kDataEntry;

    Bytes out(stringsAt, 0);
    Bytes strings;
    auto nameField = [&](const ResourceName& n) -> uint32_t {
        if (n.isId) return n.id;
        uint32_t at = uint32_t(stringsAt + strings.size());
        append16(strings, uint16_t(n.text.size()));
        for (char16_t c : n.text) append16(strings, uint16_t(c));
        return at | kNameFlag;
    };
    // A table's header: named entries first, then the numbered ones.
    auto table = [&](size_t at, size_t named, size_t total) {
        poke32(out, at + 4, timeDateStamp);
        poke16(out, at + 12, uint16_t(named));
        poke16(out, at + 14, uint16_t(total - named));
    };
    auto namedCount = [&](size_t first, size_t last, bool byType) {
        size_t n = 0;
        for (size_t i = first; i < last; ++i)
            n += byType ? !resources[names[types[i].first].first].type.isId : !resources[names[i].first].name.isId;
        return n;
    };

    table(0, namedCount(0, types.size(), true), types.size());
    size_t typeTable = typeTablesAt, languageTable = languageTablesAt;
    for (size_t t = 0; t < types.size(); ++t) {
        size_t rootEntry = kDirectoryHeader + t * kDirectoryEntry;
        poke32(out, rootEntry, nameField(resources[names[types[t].first].first].type));
        poke32(out, rootEntry + 4, uint32_t(typeTable) | kSubdirectoryFlag);
        table(typeTable, namedCount(types[t].first, types[t].last, false), types[t].last - types[t].first);
        for (size_t n = types[t].first; n < types[t].last; ++n) {
            size_t typeEntry = typeTable + kDirectoryHeader + (n - types[t].first) * kDirectoryEntry;
            poke32(out, typeEntry, nameField(resources[names[n].first].name));
            poke32(out, typeEntry + 4, uint32_t(languageTable) | kSubdirectoryFlag);
            table(languageTable, 0, names[n].last - names[n].first);
            for (size_t r = names[n].first; r < names[n].last; ++r) {
                size_t languageEntry = languageTable + kDirectoryHeader + (r - names[n].first) * kDirectoryEntry;
                poke32(out, languageEntry, resources[r].language);
                poke32(out, languageEntry + 4, uint32_t(dataEntriesAt + r * kDataEntry));
            }
            languageTable += kDirectoryHeader + (names[n].last - names[n].first) * kDirectoryEntry;
        }
        typeTable += kDirectoryHeader + (types[t].last - types[t].first) * kDirectoryEntry;
    }

    out.insert(out.end(), strings.begin(), strings.end());
    padTo(out, 8);
    for (size_t r = 0; r < resources.size(); ++r) {
        size_t e = dataEntriesAt + r * kDataEntry;
        poke32(out, e, uint32_t(sectionRva + out.size()));
        poke32(out, e + 4, uint32_t(resources[r].data.size()));
        poke32(out, e + 8, resources[r].codePage);
        out.insert(out.end(), resources[r].data.begin(), resources[r].data.end());
        padTo(out, 8);
    }
    return out;
}
