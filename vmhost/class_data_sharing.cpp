#include "vmhost/class_data_sharing.h"

#include <cstring>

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

std::uint32_t archiveDigest(std::uint32_t digest, const void* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        digest ^= static_cast<const unsigned char*>(bytes)[i];
        digest *= 16777619u;
    }
    return digest;
}

std::string archiveName(const JavaVersion& version, std::uint32_t digest) {
    std::string name = format(version);
    char hex[9] = {'-'};
    for (int i = 8; i > 0; --i, digest >>= 4) hex[i] = "0123456789abcdef"[digest & 15];
    return name.append(hex, sizeof hex);
}

bool parametersShareClasses(const std::string& parameters) {
    // Some of them stop the VM before 19 next to the archive's own options
    // ("-Xshare:off" beside "-XX:ArchiveClassesAtExit"), the ahead-of-time
    // cache beside any of them.
    for (const char* option : {"-Xshare", "Archive", "-XX:AOT"}) {
        if (std::strstr(parameters.c_str(), option)) return true;
    }
    return false;
}

void planArchive(ArchivePlan& plan, ArchiveSupport support, const std::string& folder, const std::string& name,
                 std::uint32_t processId, ArchiveFiles& files, std::vector<std::string>& options) {
    if (support == ArchiveSupport::None) return;
    // Appended piece by piece: each "+" of a string is code of its own.
    std::string& archive = plan.archive;
    std::string& written = plan.written;
    archive = folder;
    archive += name;
    written = archive;
    archive.append(".jsa");
    const char* option = "-XX:SharedArchiveFile=";
    if (files.exists(archive)) {
        written.clear();
    } else {
        // Each start its own name: two starts at once never write one file.
        written += '.';
        written.append(decimalText(processId));
        written.append(".tmp");
        if (!files.canWrite(written, folder)) {
            if (tracing()) trace(kTopic, {"none: cannot write ", written});
            archive.clear();
            written.clear();
            return;
        }
        if (support == ArchiveSupport::WrittenAtExit) option = "-XX:ArchiveClassesAtExit=";
    }
    if (tracing()) trace(kTopic, {written.empty() ? "mapping " : "writing at the end ", archive});
    // The checksums make the VM refuse a damaged archive (HotSpot 17 can
    // crash on one with a damaged header); checking them costs little. The
    // VM's notes on the classes it leaves out of an archive stay off the
    // application's console.
    const char* const texts[] = {"-Xshare:auto", "-XX:+VerifySharedSpaces", "-Xlog:cds=off",
                                 "-XX:+AutoCreateSharedArchive", option};
    for (int i = 0; i < 5; ++i) {
        if (i != 3 || support == ArchiveSupport::AutoCreated) options.push_back(texts[i]);
    }
    options.back().append(written.empty() ? archive : written);
    plan.folder = folder;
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
