// kesto-brand on any input file: it brands an image or refuses it with the
// exit code of a bad image and no file at all; what it writes is an image
// that reads again, keeps the input's other sections, resources and
// appended data (a carried jar placed anew), and brands again to the very
// same bytes. What it copies is bounded by the input itself: resources
// sharing one name, and icon images sharing one image, take no more than
// the file holds, and so the output stays within a small multiple of it.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tools/brand/brand.h"
#include "tools/brand/brand_command.h"
#include "tools/brand/icon_file.h"
#include "tools/brand/jar_overlay.h"
#include "tools/brand/pe_image.h"

namespace {

const std::string& folder() {
    static const std::string path = [] {
        char pattern[] = "/tmp/kesto-brand-fuzz-XXXXXX";
        std::string made = mkdtemp(pattern);
        // The two brandings write one name (the version information holds it).
        mkdir((made + "/first").c_str(), 0700);
        mkdir((made + "/second").c_str(), 0700);
        static std::string removal = "rm -rf '" + made + "'";
        std::atexit([] { (void)std::system(removal.c_str()); });
        return made;
    }();
    return path;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> entries(const std::string& sub) {
    std::vector<std::string> names;
    if (DIR* dir = opendir((folder() + sub).c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

int brand(const std::string& input, const std::string& output) {
    std::string out, err;
    return runBrandCommand({input, output, "--product-name", "Fuzz", "--file-version", "1.2.3.4", "--embed",
                            folder() + "/settings.ini", "--upgrade-code", "{fuzz}"},
                           out, err);
}

bool isReplaced(const Resource& r) {
    return r.type.isId && (r.type.id == ResourceTypeVersion ||
                           (r.type.id == ResourceTypeRcData && r.name.isId && r.name.id == kEmbeddedSettingsId));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string in = folder() + "/in.exe", out = folder() + "/first/app.exe",
                      again = folder() + "/second/app.exe";
    std::ofstream(folder() + "/settings.ini") << "[Java Runtime Environment]\nMain Class=fuzz.Main\n";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const Bytes input(data, data + size);

    // The same bytes as an icon file: its images, shared or not, are copies
    // of no more than it holds.
    std::vector<IconImage> images;
    std::string iconError;
    if (parseIconFile(input, images, iconError)) {
        size_t copied = 0;
        for (const IconImage& image : images) copied += image.data.size();
        FUZZ_CHECK(copied <= input.size());
    }

    int code = brand(in, out);
    if (code != BrandExitSuccess) {
        // A refusal: the code of a bad image (or a signed one), and nothing written.
        FUZZ_CHECK(code == BrandExitNotPeImage || code == BrandExitSigned);
        FUZZ_CHECK(entries("/first").empty());
        return 0;
    }
    const Bytes output = readFile(out);
    PeImage before, after;
    std::string error;
    FUZZ_CHECK(before.parse(input, error));
    FUZZ_CHECK(after.parse(output, error));
    std::vector<Resource> oldResources, newResources;
    FUZZ_CHECK(before.readResources(input, oldResources, error));
    FUZZ_CHECK(after.readResources(output, newResources, error));
    // Each resource takes its own copy of its data and of its type's and
    // name's text: together no more than the input holds.
    size_t copied = 0;
    for (const Resource& r : oldResources) copied += r.data.size() + 2 * (r.type.text.size() + r.name.text.size());
    FUZZ_CHECK(copied <= input.size());
    // The rebuilt section holds those copies, the version information and
    // the small settings block.
    FUZZ_CHECK(output.size() <= 2 * input.size() + 256 * 1024);

    // Every other resource, byte for byte.
    size_t kept = 0;
    for (const Resource& r : oldResources) {
        if (isReplaced(r)) continue;
        ++kept;
        bool found = false;
        for (const Resource& n : newResources)
            found = found || (n.type == r.type && n.name == r.name && n.language == r.language && n.data == r.data);
        FUZZ_CHECK(found);
    }
    size_t newKept = 0;
    for (const Resource& n : newResources) newKept += !isReplaced(n);
    FUZZ_CHECK(newKept == kept);

    // Every section but the rebuilt resources and the relocations moved
    // behind them keeps its place and its bytes.
    uint32_t oldResourceRva = before.directoryRva(PeDirectoryResource);
    uint32_t oldRelocationRva = before.directoryRva(PeDirectoryBaseRelocation);
    bool relocationsMoved = oldRelocationRva != after.directoryRva(PeDirectoryBaseRelocation);
    for (const PeSection& s : before.sections()) {
        bool rebuilt = s.virtualAddress == oldResourceRva && after.directoryRva(PeDirectoryResource) == oldResourceRva;
        bool moved = relocationsMoved && &s == &before.sections().back();
        if (rebuilt || moved) continue;
        bool found = false;
        for (const PeSection& n : after.sections()) {
            if (n.virtualAddress != s.virtualAddress) continue;
            found = n.virtualSize == s.virtualSize && n.rawSize == s.rawSize &&
                    (!s.rawSize || Bytes(output.begin() + n.rawPointer, output.begin() + n.rawPointer + n.rawSize) ==
                                       Bytes(input.begin() + s.rawPointer, input.begin() + s.rawPointer + s.rawSize));
        }
        FUZZ_CHECK(found);
    }

    // Data appended after the last section stays at the end.
    size_t oldEnd = 0, newEnd = 0;
    for (const PeSection& s : before.sections()) oldEnd = std::max<size_t>(oldEnd, size_t(s.rawPointer) + s.rawSize);
    for (const PeSection& s : after.sections()) newEnd = std::max<size_t>(newEnd, size_t(s.rawPointer) + s.rawSize);
    Bytes carried, placedAnew;
    if (oldEnd < input.size() &&
        jar::takeJar(Bytes(input.begin() + std::ptrdiff_t(oldEnd), input.end()), carried, error)) {
        // A carried jar is placed anew behind the branded image: the same jar.
        FUZZ_CHECK(jar::takeJar(Bytes(output.begin() + std::ptrdiff_t(newEnd), output.end()), placedAnew, error));
        FUZZ_CHECK(placedAnew == carried);
    } else if (oldEnd < input.size()) {
        FUZZ_CHECK(output.size() - newEnd >= input.size() - oldEnd);
        FUZZ_CHECK(Bytes(output.end() - std::ptrdiff_t(input.size() - oldEnd), output.end()) ==
                   Bytes(input.begin() + std::ptrdiff_t(oldEnd), input.end()));
    }

    // Branding the branded copy the same way changes nothing.
    FUZZ_CHECK(brand(out, again) == BrandExitSuccess);
    FUZZ_CHECK(readFile(again) == output);
    unlink(out.c_str());
    unlink(again.c_str());
    FUZZ_CHECK(entries("/first").empty() && entries("/second").empty());
    return 0;
}
