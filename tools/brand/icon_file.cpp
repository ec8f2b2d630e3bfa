#include "tools/brand/icon_file.h"

namespace {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool isPng(const Bytes& d) {
    if (d.size() < 8) return false;
    for (int i = 0; i < 8; ++i)
        if (d[i] != kPngSignature[i]) return false;
    return true;
}

uint32_t bigEndian32(const Bytes& b, size_t o) {
    return (uint32_t(b[o]) << 24) | (uint32_t(b[o + 1]) << 16) | (uint32_t(b[o + 2]) << 8) | b[o + 3];
}

}  // namespace

bool parseIconFile(const Bytes& file, std::vector<IconImage>& images, std::string& error) {
    images.clear();
    const std::string notIco = "not an icon file: ";
    if (file.size() < 6 || peek16(file, 0) != 0 || peek16(file, 2) != 1) {
        error = notIco + "no icon directory";
        return false;
    }
    size_t count = peek16(file, 4);
    if (count == 0 || !inRange(file, 6, count * 16)) {
        error = notIco + (count ? "the directory is cut short" : "it holds no image");
        return false;
    }
    // Entries may point at one image, which each copies: together they may
    // take no more than the file holds.
    size_t copied = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t e = 6 + i * 16;
        IconImage image;
        image.width = file[e];
        image.height = file[e + 1];
        image.colorCount = file[e + 2];
        image.planes = peek16(file, e + 4);
        image.bitCount = peek16(file, e + 6);
        uint32_t size = peek32(file, e + 8);
        uint32_t offset = peek32(file, e + 12);
        if (size == 0 || !inRange(file, offset, size) || offset < 6 + count * 16) {
            error = notIco + "image " + std::to_string(i + 1) + " lies outside the file";
            return false;
        }
        copied += size;
        if (copied > file.size()) {
            error = notIco + "its images share more data than the file holds";
            return false;
        }
        image.data.assign(file.begin() + offset, file.begin() + offset + size);
        if (isPng(image.data)) {
            // IHDR: width, height, bit depth, colour type.
            if (image.data.size() < 33 || image.data[12] != 'I' || image.data[13] != 'H' || image.data[14] != 'D' ||
                image.data[15] != 'R') {
                error = notIco + "image " + std::to_string(i + 1) + " is a damaged PNG";
                return false;
            }
            if (image.bitCount == 0) {
                static const int channels[] = {1, 0, 3, 1, 2, 0, 4};
                uint8_t type = image.data[25];
                image.bitCount = uint16_t(image.data[24] * (type <= 6 ? channels[type] : 0));
            }
            if (image.planes == 0) image.planes = 1;
            uint32_t w = bigEndian32(image.data, 16), h = bigEndian32(image.data, 20);
            if (w == 0 || h == 0 || w > 256 || h > 256) {
                error = notIco + "image " + std::to_string(i + 1) + " is larger than 256 by 256";
                return false;
            }
        } else {
            uint32_t headerSize;
            if (!read32(image.data, 0, headerSize) || headerSize < 40 || image.data.size() < headerSize) {
                error = notIco + "image " + std::to_string(i + 1) + " is neither a bitmap nor a PNG";
                return false;
            }
            // Writers often leave these at 0; the loader picks images by them.
            if (image.planes == 0) image.planes = peek16(image.data, 12);
            if (image.bitCount == 0) image.bitCount = peek16(image.data, 14);
        }
        images.push_back(image);
    }
    return true;
}

Bytes buildIconGroup(const std::vector<IconImage>& images, const std::vector<uint16_t>& ids) {
    Bytes out;
    append16(out, 0);
    append16(out, 1);
    append16(out, uint16_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const IconImage& im = images[i];
        out.push_back(im.width);
        out.push_back(im.height);
        out.push_back(im.colorCount);
        out.push_back(0);
        append16(out, im.planes);
        append16(out, im.bitCount);
        append32(out, uint32_t(im.data.size()));
        append16(out, ids[i]);
    }
    return out;
}

std::vector<uint16_t> iconGroupIds(const Bytes& group) {
    std::vector<uint16_t> ids;
    if (group.size() < 6) return ids;
    size_t count = peek16(group, 4);
    for (size_t i = 0; i < count && inRange(group, 6 + i * 14, 14); ++i) ids.push_back(peek16(group, 6 + i * 14 + 12));
    return ids;
}
