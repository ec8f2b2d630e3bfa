// Java version parsing, ordering and matching.
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "base/java_version.h"
#include "runtime/version_requirement.h"

namespace {

JavaVersion parsed(const CodePage& cp, const std::string& text, std::int32_t fill) {
    JavaVersion v;
    bool ok = v.parse(cp, text, fill);
    FUZZ_CHECK(ok == (v.count > 0));
    FUZZ_CHECK(v.count >= 0 && v.count <= 4);
    for (int i = 0; i < 4; ++i) {
        if (!ok)
            FUZZ_CHECK(v.parts[i] == 0);
        else if (i < v.count)
            FUZZ_CHECK(v.parts[i] >= 0);
        else
            FUZZ_CHECK(v.parts[i] == fill);
    }
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const CodePage cp = input.codePage();
    const JavaVersion a = parsed(cp, input.text(), 0);
    const JavaVersion b = parsed(cp, input.text(), 65535);
    const JavaVersion c = parsed(cp, input.text(), 0);
    const JavaVersion versions[] = {a, b, c};

    for (const JavaVersion& x : versions) {
        FUZZ_CHECK(compare(x, x) == 0 && equal(x, x));
        FUZZ_CHECK(matchesPreferred(x, x));
        for (const JavaVersion& y : versions) {
            // Antisymmetric, and equal exactly when the order says so.
            FUZZ_CHECK(compare(x, y) == -compare(y, x));
            FUZZ_CHECK(equal(x, y) == (compare(x, y) == 0));
            // A preferred entry matches only versions that start like it.
            if (matchesPreferred(x, y) && !equal(x, y)) {
                FUZZ_CHECK(y.count > 0 && y.count <= x.count);
                for (int i = 0; i < y.count; ++i) FUZZ_CHECK(x.parts[i] == y.parts[i]);
            }
            for (const JavaVersion& z : versions) {
                // Transitive.
                if (compare(x, y) <= 0 && compare(y, z) <= 0) FUZZ_CHECK(compare(x, z) <= 0);
            }
        }
        // The printed form reads back as the same version, unless a part is
        // the "no upper bound" value that printing drops.
        bool hasUnbounded = false;
        for (std::int32_t p : x.parts) hasUnbounded = hasUnbounded || p == 65535;
        if (!hasUnbounded) {
            JavaVersion back;
            FUZZ_CHECK(back.parse(cp, format(x), 0));
            FUZZ_CHECK(equal(back, x));
        }
    }
    FUZZ_CHECK(!requirementText(a, b).empty());
    return 0;
}
