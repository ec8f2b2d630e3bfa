#include "tools/brand/pe_image.h"

#include <algorithm>

namespace {

constexpr size_t kSectionHeader = 40;
constexpr uint32_t kResourceCharacteristics = 0x40000040u;  // initialised data, readable

constexpr uint32_t kPageSize = 0x1000;
constexpr uint32_t kDirectoryLimit = 16;  // the loader reads no more data directories

bool powerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

// How much of the address space a section takes, as the loader maps it: its
// virtual size, or its raw size when the virtual size is 0.
uint32_t sectionSpan(const PeSection& s) { return s.virtualSize ? s.virtualSize : s.rawSize; }
// The part of that span that the file backs; the rest is zero-filled, and a
// raw size past the span is never mapped.
uint32_t mappedSize(const PeSection& s) { return std::min(s.rawSize, sectionSpan(s)); }

uint64_t alignUp64(uint64_t v, uint32_t alignment) { return (v + alignment - 1) / alignment * alignment; }
// The first address after the section, rounded up to the section alignment.
uint64_t sectionEnd(const PeSection& s, uint32_t alignment) {
    return uint64_t(s.virtualAddress) + alignUp64(sectionSpan(s), alignment);
}

}  // namespace

bool PeImage::parse(const Bytes& file, std::string& error) {
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    const std::string notPe = "not a PE image: ", cannot = "cannot be branded: ";
    uint32_t peOffset;
    if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z') return fail(notPe + "no MZ header");
    peOffset = peek32(file, 0x3C);
    if (!inRange(file, peOffset, 24) || peek32(file, peOffset) != 0x00004550u) return fail(notPe + "no PE signature");
    fileHeaderOffset_ = peOffset + 4;
    machine_ = peek16(file, fileHeaderOffset_);
    uint16_t sectionCount = peek16(file, fileHeaderOffset_ + 2);
    symbolTablePointer_ = peek32(file, fileHeaderOffset_ + 8);
    uint16_t optionalSize = peek16(file, fileHeaderOffset_ + 16);
    optionalOffset_ = fileHeaderOffset_ + 20;
    uint16_t magic;
    if (!read16(file, optionalOffset_, magic) || (magic != 0x10B && magic != 0x20B))
        return fail(notPe + "unknown optional header");
    is64_ = magic == 0x20B;
    size_t fixedPart = is64_ ? 112 : 96;
    if (optionalSize < fixedPart || !inRange(file, optionalOffset_, optionalSize))
        return fail(notPe + "the optional header is cut short");
    sectionAlignment_ = peek32(file, optionalOffset_ + 32);
    fileAlignment_ = peek32(file, optionalOffset_ + 36);
    sizeOfImage_ = peek32(file, optionalOffset_ + 56);
    sizeOfHeaders_ = peek32(file, optionalOffset_ + 60);
    directoryCount_ = peek32(file, optionalOffset_ + fixedPart - 4);
    directoriesOffset_ = optionalOffset_ + fixedPart;
    if (directoryCount_ > (optionalSize - fixedPart) / 8) return fail(notPe + "the data directories are cut short");
    directoryCount_ = std::min(directoryCount_, kDirectoryLimit);
    directories_.clear();
    for (size_t i = 0; i < directoryCount_ * 2; ++i) directories_.push_back(peek32(file, directoriesOffset_ + 4 * i));
    if (!powerOfTwo(fileAlignment_) || !powerOfTwo(sectionAlignment_) || sectionAlignment_ < fileAlignment_)
        return fail(notPe + "impossible section or file alignment");
    // Below the page size the loader maps the file as it lies, which a new
    // or moved section could not keep.
    if (sectionAlignment_ < kPageSize)
        return fail(cannot + "a section alignment below 4096 bytes (an image mapped as it lies)");
    sectionTableOffset_ = optionalOffset_ + optionalSize;
    if (!inRange(file, sectionTableOffset_, size_t(sectionCount) * kSectionHeader))
        return fail(notPe + "the section table is cut short");
    if (sectionCount == 0) return fail(notPe + "it has no sections");
    if (sizeOfHeaders_ < sectionTableOffset_ + size_t(sectionCount) * kSectionHeader)
        return fail(notPe + "SizeOfHeaders leaves out the section table");
    if (sizeOfHeaders_ > file.size()) return fail(notPe + "SizeOfHeaders runs past the end of the file");
    sections_.clear();
    uint64_t nextFree = alignUp64(sizeOfHeaders_, sectionAlignment_);
    for (size_t i = 0; i < sectionCount; ++i) {
        size_t at = sectionTableOffset_ + i * kSectionHeader;
        PeSection s;
        for (size_t k = 0; k < 8 && file[at + k]; ++k) s.name += char(file[at + k]);
        s.virtualSize = peek32(file, at + 8);
        s.virtualAddress = peek32(file, at + 12);
        s.rawSize = peek32(file, at + 16);
        s.rawPointer = peek32(file, at + 20);
        s.characteristics = peek32(file, at + 36);
        const std::string section = "section " + std::to_string(i + 1) + " (" + s.name + ") ";
        if (s.rawSize && !inRange(file, s.rawPointer, s.rawSize))
            return fail(notPe + section + "runs past the end of the file");
        // Sections whose bytes lie in the headers, or that take no room,
        // leave no sound place for a rebuilt section table or a new section.
        if (s.rawSize && s.rawPointer < sizeOfHeaders_) return fail(cannot + section + "lies in the headers");
        if (!sectionSpan(s)) return fail(cannot + section + "is empty");
        if (s.virtualAddress % sectionAlignment_)
            return fail(notPe + section + "does not start on the section alignment");
        if (sectionEnd(s, sectionAlignment_) > 0xFFFFFFFFu) return fail(notPe + section + "wraps the address space");
        if (s.virtualAddress < nextFree) return fail(notPe + "the sections overlap or are out of order");
        nextFree = sectionEnd(s, sectionAlignment_);
        sections_.push_back(s);
    }
    if (sizeOfImage_ < nextFree) return fail(notPe + "SizeOfImage is smaller than the sections");
    for (size_t i = 0; i < directoryCount_; ++i) {
        // The security directory holds a file offset, not an address.
        if (i == PeDirectorySecurity || !directorySize(i)) continue;
        if (uint64_t(directoryRva(i)) + directorySize(i) > nextFree)
            return fail(notPe + "data directory " + std::to_string(i) + " lies past the last section");
    }

    // The pages that base relocations patch: a relocation section that
    // patches nothing behind the resources can move.
    relocationPages_.clear();
    size_t relocAt;
    uint32_t relocSize = directorySize(PeDirectoryBaseRelocation);
    if (relocSize && fileOffset(directoryRva(PeDirectoryBaseRelocation), relocSize, relocAt)) {
        for (size_t at = relocAt; at + 8 <= relocAt + relocSize;) {
            uint32_t page = peek32(file, at);
            uint32_t blockSize = peek32(file, at + 4);
            if (blockSize < 8) break;
            relocationPages_.push_back(page);
            at += blockSize;
        }
    }
    return true;
}

uint32_t PeImage::directoryRva(size_t index) const { return index < directoryCount_ ? directories_[2 * index] : 0; }
uint32_t PeImage::directorySize(size_t index) const {
    return index < directoryCount_ ? directories_[2 * index + 1] : 0;
}

bool PeImage::fileOffset(uint32_t rva, uint32_t size, size_t& offset) const {
    for (const PeSection& s : sections_) {
        uint32_t mapped = mappedSize(s);
        if (rva >= s.virtualAddress && rva - s.virtualAddress < mapped && size <= mapped - (rva - s.virtualAddress)) {
            offset = size_t(s.rawPointer) + (rva - s.virtualAddress);
            return true;
        }
    }
    return false;
}

size_t PeImage::rawEnd() const {
    size_t end = sizeOfHeaders_;
    for (const PeSection& s : sections_)
        if (s.rawSize) end = std::max(end, size_t(s.rawPointer) + s.rawSize);
    return end;
}

bool PeImage::readResources(const Bytes& file, std::vector<Resource>& resources, std::string& error) const {
    resources.clear();
    uint32_t rva = directoryRva(PeDirectoryResource);
    if (!rva || !directorySize(PeDirectoryResource)) return true;
    for (const PeSection& s : sections_) {
        if (rva >= s.virtualAddress && rva - s.virtualAddress < mappedSize(s)) {
            size_t root = size_t(s.rawPointer) + (rva - s.virtualAddress);
            return ::readResources(file, root, size_t(s.rawPointer) + mappedSize(s), *this, resources, error);
        }
    }
    error = "the resource directory lies outside every section";
    return false;
}

// True when of all data directories only `directory` points into `section`.
bool PeImage::onlyDirectoryIn(const PeSection& section, size_t directory) const {
    uint32_t begin = section.virtualAddress, end = begin + sectionSpan(section);
    for (size_t i = 0; i < directoryCount_; ++i) {
        uint32_t rva = directoryRva(i);
        if (i == directory || !directorySize(i)) continue;
        if (rva >= begin && rva < end) return false;
    }
    uint32_t rva = directoryRva(directory);
    return rva == begin && directorySize(directory) <= sectionSpan(section);
}

bool PeImage::canRebuildInPlace(size_t r, bool& moveRelocations) const {
    const PeSection& rsrc = sections_[r];
    size_t n = sections_.size();
    if (!rsrc.rawPointer || !onlyDirectoryIn(rsrc, PeDirectoryResource)) return false;
    moveRelocations = r + 2 == n;
    if (r + 1 != n && !moveRelocations) return false;
    if (moveRelocations) {
        const PeSection& reloc = sections_[n - 1];
        if (!onlyDirectoryIn(reloc, PeDirectoryBaseRelocation) || reloc.rawPointer < rsrc.rawPointer) return false;
        // Moving is sound only while no relocation patches the moved range.
        for (uint32_t page : relocationPages_)
            if (page >= rsrc.virtualAddress) return false;
    }
    // The rebuilt range must hold nothing but these sections' data.
    for (size_t i = 0; i < r; ++i)
        if (sections_[i].rawSize && size_t(sections_[i].rawPointer) + sections_[i].rawSize > rsrc.rawPointer)
            return false;
    if (symbolTablePointer_ && symbolTablePointer_ >= rsrc.rawPointer && symbolTablePointer_ < rawEnd()) return false;
    return true;
}

bool PeImage::withResources(const Bytes& file, const std::vector<Resource>& resources, Bytes& out,
                            std::string& error) const {
    if (directoryCount_ <= PeDirectoryResource) {
        error = "the image has no resource directory entry";
        return false;
    }
    // The PE format's least file alignment: a section placed by a smaller
    // one would start where no loader expects it.
    if (fileAlignment_ < 512) {
        error = "the resource section cannot be rebuilt: a FileAlignment below 512 bytes, which the PE format does "
                "not allow";
        return false;
    }
    std::vector<PeSection> sections = sections_;
    size_t n = sections.size();
    uint32_t rsrcRva = directoryRva(PeDirectoryResource);
    size_t r = n;
    for (size_t i = 0; i < n && rsrcRva && directorySize(PeDirectoryResource); ++i)
        if (sections[i].virtualAddress == rsrcRva) r = i;
    bool moveRelocations = false;
    bool inPlace = r < n && canRebuildInPlace(r, moveRelocations);
    moveRelocations = inPlace && moveRelocations;

    size_t oldRawEnd = rawEnd();
    uint32_t oldResourceRaw = 0;
    PeSection rsrc;
    size_t rsrcIndex;
    if (inPlace) {
        rsrcIndex = r;
        rsrc = sections[r];
        oldResourceRaw = rsrc.rawSize;
    } else {
        // A new section header must fit before the first section's data,
        // over bytes that nothing uses.
        size_t headerAt = sectionTableOffset_ + n * kSectionHeader;
        size_t firstData = sizeOfHeaders_;
        for (const PeSection& s : sections)
            if (s.rawSize) firstData = std::min(firstData, size_t(s.rawPointer));
        bool room = headerAt + kSectionHeader <= firstData && inRange(file, headerAt, kSectionHeader);
        for (size_t k = 0; room && k < kSectionHeader; ++k) room = file[headerAt + k] == 0;
        if (!room || n >= 96) {
            error =
                "the resource section cannot be rebuilt: it is not the last section and the headers have no "
                "room for another section";
            return false;
        }
        uint64_t end = sectionEnd(sections.back(), sectionAlignment_);
        if (end >= 0xFFFFFFFFu) {
            error = "the resource section cannot be rebuilt: no address space is left behind the last section";
            return false;
        }
        rsrc.name = ".rsrc";
        rsrc.characteristics = r < n ? sections[r].characteristics : kResourceCharacteristics;
        rsrc.virtualAddress = uint32_t(end);
        rsrc.rawPointer = uint32_t(alignUp(uint32_t(oldRawEnd), fileAlignment_));
        // Tools find the resources by section name: the old one gives it up.
        if (r < n && sections[r].name == ".rsrc") sections[r].name = ".rsrcold";
        sections.push_back(rsrc);
        rsrcIndex = n;
    }

    Bytes data = buildResourceSection(resources, rsrc.virtualAddress, 0);
    if (data.size() > 0x7FFFFFFF ||
        rsrc.virtualAddress + alignUp64(data.size(), sectionAlignment_) +
                (moveRelocations ? alignUp64(sectionSpan(sections[n - 1]), sectionAlignment_) : 0) >
            0xFFFFFFFFu) {
        error = "the resources are too large";
        return false;
    }
    uint32_t resourceSize = uint32_t(data.size());
    PeSection& fresh = sections[rsrcIndex];
    fresh.virtualSize = resourceSize;
    fresh.rawSize = alignUp(uint32_t(data.size()), fileAlignment_);
    data.resize(fresh.rawSize, 0);

    Bytes relocData;
    uint32_t oldRelocVa = 0;
    if (moveRelocations) {
        PeSection& reloc = sections[n - 1];
        relocData.assign(file.begin() + reloc.rawPointer, file.begin() + reloc.rawPointer + reloc.rawSize);
        oldRelocVa = reloc.virtualAddress;
        reloc.virtualAddress = alignUp(fresh.virtualAddress + fresh.virtualSize, sectionAlignment_);
        reloc.rawPointer = fresh.rawPointer + fresh.rawSize;
    }

    // Headers and every section in front of the rebuilt range stay as they are.
    size_t keep = inPlace ? sections_[r].rawPointer : oldRawEnd;
    out.assign(file.begin(), file.begin() + keep);
    out.resize(fresh.rawPointer, 0);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), relocData.begin(), relocData.end());
    size_t newRawEnd = out.size();
    out.insert(out.end(), file.begin() + oldRawEnd, file.end());
    int64_t shift = int64_t(newRawEnd) - int64_t(oldRawEnd);

    // Section table.
    poke16(out, fileHeaderOffset_ + 2, uint16_t(sections.size()));
    for (size_t i = 0; i < sections.size(); ++i) {
        size_t at = sectionTableOffset_ + i * kSectionHeader;
        const PeSection& s = sections[i];
        if (i == n) {
            for (size_t k = 0; k < kSectionHeader; ++k) out[at + k] = 0;
            poke32(out, at + 36, s.characteristics);
        }
        for (size_t k = 0; k < 8; ++k) out[at + k] = k < s.name.size() ? uint8_t(s.name[k]) : 0;
        poke32(out, at + 8, s.virtualSize);
        poke32(out, at + 12, s.virtualAddress);
        poke32(out, at + 16, s.rawSize);
        poke32(out, at + 20, s.rawPointer);
    }
    // The COFF symbol table (which no loader reads) moves with the data
    // behind the sections; one that starts inside them would run across the
    // rebuilt range, and one past the file's end points at nothing, so
    // either is dropped rather than left pointing at other bytes.
    if (symbolTablePointer_ && symbolTablePointer_ >= oldRawEnd && symbolTablePointer_ < file.size() &&
        int64_t(symbolTablePointer_) + shift <= int64_t(UINT32_MAX)) {
        poke32(out, fileHeaderOffset_ + 8, uint32_t(int64_t(symbolTablePointer_) + shift));
    } else if (symbolTablePointer_) {
        poke32(out, fileHeaderOffset_ + 8, 0);
        poke32(out, fileHeaderOffset_ + 12, 0);
    }

    // Optional header: initialised data, image size, directories, checksum.
    uint32_t initialised = peek32(out, optionalOffset_ + 8);
    poke32(out, optionalOffset_ + 8, initialised - oldResourceRaw + fresh.rawSize);
    // SizeOfImage follows the sections; room that the input reserved behind
    // them stays reserved.
    uint64_t oldEnd = sectionEnd(sections_.back(), sectionAlignment_);
    uint64_t newEnd = sectionEnd(sections.back(), sectionAlignment_);
    poke32(out, optionalOffset_ + 56,
           uint32_t(sizeOfImage_ > oldEnd ? std::max<uint64_t>(sizeOfImage_, newEnd) : newEnd));
    poke32(out, directoriesOffset_ + 8 * PeDirectoryResource, fresh.virtualAddress);
    poke32(out, directoriesOffset_ + 8 * PeDirectoryResource + 4, resourceSize);
    if (moveRelocations) {
        uint32_t rva = directoryRva(PeDirectoryBaseRelocation);
        poke32(out, directoriesOffset_ + 8 * PeDirectoryBaseRelocation,
               sections[n - 1].virtualAddress + (rva - oldRelocVa));
    }
    poke32(out, checksumOffset(), peChecksum(out, checksumOffset()));
    return true;
}

uint32_t peChecksum(const Bytes& file, size_t checksumOffset) {
    auto byteAt = [&](size_t i) -> uint32_t {
        if (i >= file.size() || (i >= checksumOffset && i < checksumOffset + 4)) return 0;
        return file[i];
    };
    uint64_t sum = 0;
    for (size_t i = 0; i < file.size(); i += 2) {
        sum += byteAt(i) | (byteAt(i + 1) << 8);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + file.size());
}
