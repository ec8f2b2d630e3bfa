#include "settings/profile_reader.h"

#include <windows.h>

#include "base/start_marks.h"
#include "settings/known_sections.h"

std::string readProfileString(const std::string& file, const std::string& section, const std::string& key) {
    StartPhaseTimer timer(StartPhase::Settings);
    // A result of size - 1 may be a cut value: the call cannot tell, so a
    // value that exactly fills the buffer is read again with twice the room.
    std::string buffer(256, '\0');
    for (;;) {
        DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", &buffer[0],
                                                static_cast<DWORD>(buffer.size()), file.c_str());
        if (length != buffer.size() - 1) {
            buffer.resize(length);
            return buffer;
        }
        buffer.assign(buffer.size() * 2, '\0');
    }
}

namespace {

class PlainProfileReader : public ProfileReader {
public:
    std::string read(const std::string& file, const std::string& section, const std::string& key) const override {
        return readProfileString(file, section, key);
    }
    std::vector<std::string> readSection(const std::string& file, const std::string& section) const override {
        StartPhaseTimer timer(StartPhase::Settings);
        // A section that does not fit is cut and answered as size - 2.
        std::string buffer(1024, '\0');
        for (;;) {
            DWORD length =
                GetPrivateProfileSectionA(section.c_str(), &buffer[0], static_cast<DWORD>(buffer.size()), file.c_str());
            if (length < buffer.size() - 2) return splitSectionNames(buffer.data(), length);
            buffer.assign(buffer.size() * 2, '\0');
        }
    }
};

class SystemSectionLister : public SectionLister {
public:
    bool sectionNames(const std::string& file, std::vector<std::string>& names) const override {
        StartPhaseTimer timer(StartPhase::Settings);
        // A list that does not fit is cut and answered as size - 2: read it
        // again with twice the room. An absent file lists no section, as
        // every read of it answers nothing.
        std::string buffer(1024, '\0');
        for (;;) {
            DWORD length = GetPrivateProfileSectionNamesA(&buffer[0], static_cast<DWORD>(buffer.size()), file.c_str());
            if (length < buffer.size() - 2) {
                names = splitSectionNames(buffer.data(), length);
                return true;
            }
            // Past any list a settings file could hold: let every read through.
            if (buffer.size() >= (1u << 24)) return false;
            buffer.assign(buffer.size() * 2, '\0');
        }
    }
    bool stamp(const std::string& file, std::uint64_t& stamp) const override {
        // One attribute query: a directory search costs far more.
        WIN32_FILE_ATTRIBUTE_DATA data;
        stamp = 0;
        if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) {
            const DWORD error = GetLastError();
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        }
        // Never 0 (which stands for no file) short of a wrap-around. A
        // settings file is far below 4 GB.
        stamp = (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime) +
                data.nFileSizeLow + 1;
        return true;
    }
};

const PlainProfileReader plain;
const SystemSectionLister lister;
KnownSectionsReader known(plain, lister);

}  // namespace

const ProfileReader& systemProfileReader() { return known; }
void settingsFileWritten() { known.forget(); }
const ProfileReader& plainProfileReader() { return plain; }
const SectionLister& systemSectionLister() { return lister; }
