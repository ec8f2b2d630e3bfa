#include "vmhost/application_jar.h"

#include <windows.h>

#include <algorithm>

#include "base/trace.h"
#include "base/win32/glue_handles.h"

namespace {

// The end of the last section's raw data of the image this process runs,
// and where its certificate table begins (0: none): its headers lie mapped
// at the base, so nothing is read for them.
std::uint64_t ownImageEnd(std::uint64_t& table) {
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    // The table's entry holds a file position, not an address.
    table = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].VirtualAddress;
    std::uint64_t end = nt->OptionalHeader.SizeOfHeaders;
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if (section->SizeOfRawData)
            end = std::max<std::uint64_t>(end, std::uint64_t(section->PointerToRawData) + section->SizeOfRawData);
    }
    return end;
}

// The end record lies within a comment's reach of the end, or that of a
// signature after it that the comment does not cover.
constexpr std::uint64_t kTailLimit = 0x20000;

}  // namespace

bool executableCarriesJar(const std::string& modulePath) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(modulePath.c_str(), GetFileExInfoStandard, &data)) return false;
    const std::uint64_t size = std::uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    std::uint64_t table = 0;
    const std::uint64_t imageEnd = ownImageEnd(table);
    // The usual exe ends with its image: no read at all.
    if (size <= imageEnd) return false;
    UniqueFileHandle file(CreateFileA(modulePath.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    const DWORD length = DWORD(std::min(size - imageEnd, kTailLimit));
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(size - length);
    std::string tail(length, '\0');
    DWORD read = 0;
    if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) ||
        !ReadFile(file.get(), &tail[0], length, &read, nullptr) || read != length)
        return false;
    // A table too long for the tail read hides what lies before it.
    const bool carries = !table ? tailShowsCarriedJar(tail, size, imageEnd)
                                : size - table < kTailLimit / 2 && signedTailShowsCarriedJar(tail, size, imageEnd, table);
    if (table && !carries && tracing())
        trace("class path", "signed executable: no jar ends where its signature begins; none is taken");
    return carries;
}
