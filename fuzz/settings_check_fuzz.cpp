// The settings checker on any settings file, block and jar: the jar and
// manifest readers answer within the archive's bounds and the same for the
// archive after other data, and the checks never fail on what they are
// given, also for a one-file exe of either machine.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tools/check/ini_text.h"
#include "tools/check/settings_check.h"
#include "tools/common/zip_directory.h"
#include "tools/common/jar_manifest.h"

namespace {

ZipResult readArchive(const std::string& archive, std::vector<std::string>& names) {
    std::string error;
    ZipResult result = readZipEntryNames(
        archive.size(),
        [&](std::uint64_t offset, std::size_t length, std::string& out) {
            FUZZ_CHECK(offset <= archive.size() && length <= archive.size() - offset);
            out = archive.substr(static_cast<std::size_t>(offset), length);
            return true;
        },
        names, error);
    FUZZ_CHECK(result == ZipResult::Read || (names.empty() && !error.empty()));
    return result;
}

// Every path names a file holding the archive, every folder holds one jar.
class OneArchiveEverywhere : public AppFiles {
public:
    explicit OneArchiveEverywhere(std::string archive) : archive_(std::move(archive)) {}
    PathKind kind(const std::string& path) const override {
        return path.empty() ? PathKind::Missing : path.back() == '\\' ? PathKind::Folder : PathKind::File;
    }
    std::vector<std::string> fileNames(const std::string&) const override { return {"a.jar"}; }
    bool size(const std::string&, std::uint64_t& bytes) const override {
        bytes = archive_.size();
        return true;
    }
    // Up to `length` bytes, as a file gives them (a splash's head is asked
    // of any file); the jar reader's own exact bounds are checked above.
    bool read(const std::string&, std::uint64_t offset, std::size_t length, std::string& out) const override {
        if (offset > archive_.size()) return false;
        out = archive_.substr(static_cast<std::size_t>(offset), length);
        return true;
    }

private:
    std::string archive_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint8_t mode = input.byte();
    CheckSubject subject;
    subject.settingsName = "run.ini";
    subject.settingsText = input.text('\0');
    subject.hasBlock = mode & 1;
    subject.blockName = "run.exe (embedded block)";
    subject.blockText = input.text('\0');
    const std::string archive = input.rest();

    std::vector<std::string> names;
    if (readArchive(archive, names) == ZipResult::Read) {
        std::size_t total = 0;
        for (const std::string& name : names) total += 46 + name.size();
        FUZZ_CHECK(total <= archive.size());
        std::vector<std::string> shifted;
        FUZZ_CHECK(readArchive(std::string(mode, 'M') + archive, shifted) == ZipResult::Read && shifted == names);
    }

    IniText ini;
    ini.parse(subject.settingsText);
    FUZZ_CHECK(!ini.sections.empty() && ini.sections[0].line == 0);

    // The manifest reader stays within the archive and the launcher's limit,
    // also for the archive after other data.
    std::string manifest, why, mainClass;
    tools::ReadAt bounded = [&](std::uint64_t offset, std::size_t length, std::string& out) {
        FUZZ_CHECK(offset <= archive.size() && length <= archive.size() - offset);
        out = archive.substr(static_cast<std::size_t>(offset), length);
        return true;
    };
    tools::ManifestResult manifestResult = tools::readJarManifest(archive.size(), bounded, manifest, why);
    FUZZ_CHECK(manifest.size() <= tools::kManifestLimit);
    FUZZ_CHECK(manifestResult == tools::ManifestResult::Found || manifest.empty());
    const bool named = tools::jarManifestMainClass(archive.size(), bounded, mainClass, why);
    FUZZ_CHECK(named ? !mainClass.empty() : !why.empty());

    // As a one-file exe: the jar after an image, the exe of either machine.
    subject.carriesJar = mode & 2;
    subject.exeName = subject.carriesJar || (mode & 4) ? "run.exe" : "";
    subject.exeMachine = mode & 4 ? (mode & 8 ? 0x8664 : 0x14C) : 0;
    subject.jarMainClass = named ? mainClass : "";
    subject.noJarMainClass = named ? "" : why;

    OneArchiveEverywhere files(archive);
    for (const Finding& f : checkSettings(subject, files)) FUZZ_CHECK(!f.message.empty());
    return 0;
}
