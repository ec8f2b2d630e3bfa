// A jar after the launcher's image, from both sides: kesto-brand's placing
// and taking back out of any bytes, and the launcher's reading of its
// file's tail and of a manifest.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "tools/brand/jar_overlay.h"
#include "vmhost/application_jar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint64_t position = input.number(2);
    const std::string rest = input.rest();
    const Bytes bytes(rest.begin(), rest.end());

    // What is placed is found at its place with offsets that need no
    // shift, comes back out as a jar of its own, and is placed again to the
    // very same bytes.
    Bytes placed, back, again;
    std::string error;
    if (jar::placeJar(bytes, position, placed, error)) {
        Bytes file(size_t(position), 0);
        file.insert(file.end(), placed.begin(), placed.end());
        jar::ZipLayout zip;
        FUZZ_CHECK(jar::findZip(file, size_t(position), zip, error));
        FUZZ_CHECK(zip.offsetShift == 0);
        FUZZ_CHECK(jar::takeJar(placed, back, error));
        FUZZ_CHECK(jar::placeJar(back, position, again, error));
        FUZZ_CHECK(again == placed);
        // The launcher takes the same file for one that carries a jar.
        FUZZ_CHECK(tailShowsCarriedJar(std::string(file.begin(), file.end()), file.size(), position));
    }
    (void)tailShowsCarriedJar(rest, rest.size() + position, position);
    // Any certificate table position, inside the tail or not.
    (void)signedTailShowsCarriedJar(rest, rest.size() + position, position, position + rest.size() / 2);

    // A main class named is one trimmed line.
    std::string mainClass;
    if (manifestMainClass(rest, mainClass)) {
        FUZZ_CHECK(!mainClass.empty());
        FUZZ_CHECK(mainClass.find_first_of("\r\n") == std::string::npos);
        FUZZ_CHECK(static_cast<unsigned char>(mainClass.front()) > ' ' &&
                   static_cast<unsigned char>(mainClass.back()) > ' ');
        (void)isClassNameText(mainClass);
    }
    return 0;
}
