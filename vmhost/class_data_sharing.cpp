#include "vmhost/class_data_sharing.h"

#include "base/decimal_text.h"
#include "base/trace.h"

namespace {
const char kTopic[] = "class data sharing";
}  // namespace

ArchiveSupport archiveSupport(const JavaVersion& version) {
    const std::int32_t feature = version.parts[0] == 1 ? version.parts[1] : version.parts[0];
    if (feature >= 19) return ArchiveSupport::AutoCreated;
    return feature >= 13 ? ArchiveSupport::WrittenAtExit : ArchiveSupport::None;
}

std::uint64_t archiveDigest(std::uint64_t digest, const void* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        digest ^= static_cast<const unsigned char*>(bytes)[i];
        digest *= 0x100000001b3ull;
    }
    return digest;
}

std::string archiveName(const JavaVersion& version, std::uint64_t digest) {
    std::string name = format(version) + '-';
    for (int shift = 60; shift >= 0; shift -= 4) name += "0123456789abcdef"[(digest >> shift) & 15];
    return name;
}

void planArchive(ArchivePlan& plan, ArchiveSupport support, const std::string& folder, const std::string& name,
                 std::uint32_t processId, ArchiveFiles& files, std::vector<std::string>& options) {
    if (support == ArchiveSupport::None) return;
    // Appended piece by piece: each "+" of a string is code of its own.
    std::string archive = folder;
    archive += name;
    std::string written = archive;
    archive += ".jsa";
    std::string option = "-XX:SharedArchiveFile=";
    if (files.exists(archive)) {
        option += archive;
        written.clear();
    } else {
        // Each start its own name: two starts at once never write one file.
        written += '.';
        written += decimalText(processId);
        written += ".tmp";
        if (!files.canWrite(written, folder)) {
            if (tracing()) trace(kTopic, {"none: cannot write ", written});
            return;
        }
        if (support == ArchiveSupport::WrittenAtExit) option = "-XX:ArchiveClassesAtExit=";
        option += written;
    }
    if (tracing()) trace(kTopic, {written.empty() ? "mapping " : "writing at the end ", archive});
    // The checksums make the VM refuse a damaged archive (HotSpot 17 can
    // crash on one with a damaged header); checking them costs little. The
    // VM's notes on the classes it leaves out of an archive stay off the
    // application's console.
    static const char* const fixed[] = {"-Xshare:auto", "-XX:+VerifySharedSpaces", "-Xlog:cds=off",
                                        "-XX:+AutoCreateSharedArchive"};
    for (int i = 0; i < 3 + (support == ArchiveSupport::AutoCreated); ++i) options.emplace_back(fixed[i]);
    options.push_back(std::move(option));
    plan.folder = folder;
    plan.archive = std::move(archive);
    plan.written = std::move(written);
}

void finishArchive(ArchivePlan& plan, ArchiveFiles& files) {
    if (plan.written.empty()) return;
    std::string written = std::move(plan.written);
    plan.written.clear();
    // Fails as well when the VM wrote nothing (no room left, a refused option).
    const bool replaced = files.replace(written, plan.archive);
    if (replaced) {
        files.removeOthers(plan.folder, plan.archive);
    } else {
        files.remove(written);
    }
    if (tracing()) trace(kTopic, {replaced ? "written " : "none written to ", replaced ? plan.archive : written});
}
