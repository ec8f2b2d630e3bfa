// The class-data archive's gain, on demand (not a test): an application
// that compiles a source file through javax.tools, started through the VM
// host's code against the machine's HotSpot, each start a process of its
// own. Later starts that map the archive against the same starts without
// one, interleaved; also what the first start that writes it costs.
//   class_data_sharing [rounds]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "jvm/archive_start.h"

namespace {

namespace fs = std::filesystem;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds from the fork to the child's end.
double timed(const ArchiveStart& start) {
    const auto begin = std::chrono::steady_clock::now();
    if (runArchiveStart(start) != 0) {
        std::fprintf(stderr, "a start failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    char pattern[] = "/tmp/kesto-cds-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = std::string(pattern) + "/";
    ArchiveStart without{KESTO_LIBJVM, {KESTO_BENCH_JAR}, "CompileMain", u"", "", ""};
    ArchiveStart with = without;
    with.archiveFolder = folder;

    // Warm the file cache for both kinds first.
    timed(without);
    std::vector<double> plain, writing, mapping;
    for (int i = 0; i < rounds; ++i) {
        // The first start of an archive: it writes at its end.
        fs::remove_all(folder);
        fs::create_directory(folder);
        writing.push_back(timed(with));
        plain.push_back(timed(without));
        mapping.push_back(timed(with));
        plain.push_back(timed(without));
        mapping.push_back(timed(with));
    }
    std::uintmax_t archiveSize = 0;
    for (const auto& entry : fs::directory_iterator(folder)) archiveSize += entry.file_size();
    fs::remove_all(folder);

    const double base = median(plain);
    std::printf("runtime %s, %d rounds, archive %ju KB\n", KESTO_LIBJVM, rounds, archiveSize / 1024);
    std::printf("without an archive:             median %7.1f ms\n", base);
    std::printf("mapping the archive:            median %7.1f ms  ratio %.2f\n", median(mapping), median(mapping) / base);
    std::printf("first start, writing the archive: median %5.1f ms  ratio %.2f\n", median(writing), median(writing) / base);
    return 0;
}
