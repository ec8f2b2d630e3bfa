#include "settings/profile_reader.h"

#include <windows.h>

std::string readProfileString(const std::string& file, const std::string& section, const std::string& key) {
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

class SystemProfileReader : public ProfileReader {
public:
    std::string read(const std::string& file, const std::string& section, const std::string& key) const override {
        return readProfileString(file, section, key);
    }
};

}  // namespace

const ProfileReader& systemProfileReader() {
    static const SystemProfileReader reader;
    return reader;
}
