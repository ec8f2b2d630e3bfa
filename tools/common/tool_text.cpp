#include "tools/common/tool_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "kesto_version.h"

namespace fs = std::filesystem;

namespace tools {

namespace {

#ifdef _WIN32
std::string systemReason(DWORD code) {
    wchar_t* text = nullptr;
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string units;
    for (DWORD i = 0; i < length; ++i) units.push_back(char16_t(text[i]));
    if (text) LocalFree(text);
    std::string reason = utf16ToUtf8(units);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? "system error " + std::to_string(code) : reason;
}
#endif

// Creates `part` only if nothing stands there; -1 (or an invalid handle)
// when something does or it cannot be made.
#ifdef _WIN32
using PartFile = HANDLE;
const PartFile kNoPart = INVALID_HANDLE_VALUE;
PartFile createExclusive(const std::string& part, DWORD& error) {
    HANDLE h =
        CreateFileW(wideText(part).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    return h;
}
bool alreadyThere(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }
#else
using PartFile = int;
const PartFile kNoPart = -1;
PartFile createExclusive(const std::string& part, int& error) {
    // O_EXCL also refuses a symbolic link standing there, dangling or not.
    int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    error = fd < 0 ? errno : 0;
    return fd;
}
bool alreadyThere(int error) { return error == EEXIST; }
#endif

}  // namespace

std::vector<std::string> toolArguments(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; list && i < count; ++i) {
        std::u16string units;
        for (const wchar_t* p = list[i]; *p; ++p) units.push_back(char16_t(*p));
        args.push_back(utf16ToUtf8(units));
    }
    if (list) LocalFree(list);
#else
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
    return args;
}

std::string versionText(const std::string& toolName) { return toolName + " (Kesto) " KESTO_VERSION_TEXT "\n"; }

bool utf8ToUtf16(const std::string& text, std::u16string& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        uint32_t cp;
        size_t extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else
            return false;
        if (text.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char d = text[i + k];
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += extra + 1;
    }
    return true;
}

std::string utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

bool parseCodePage(const std::string& text, unsigned& codePage) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + unsigned(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    codePage = value;
    return true;
}

bool textInCodePage(const std::string& utf8, unsigned codePage, std::string& out, std::string& error) {
    std::u16string units;
    if (!utf8ToUtf16(utf8, units)) {
        error = "it is not UTF-8";
        return false;
    }
    const std::string lacks = "it holds a character that code page " + std::to_string(codePage) + " lacks";
    if (codePage == 65001 || units.empty()) {
        out = utf8;
        return true;
    }
#ifdef _WIN32
    std::wstring w(units.begin(), units.end());
    CPINFO info;
    if (!GetCPInfo(codePage, &info)) {
        error = "code page " + std::to_string(codePage) + " is not installed";
        return false;
    }
    BOOL usedDefault = FALSE;
    int size =
        WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, w.data(), int(w.size()), nullptr, 0, nullptr, &usedDefault);
    std::string result(size_t(size > 0 ? size : 0), '\0');
    if (size <= 0 ||
        !WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, w.data(), int(w.size()), &result[0], size, nullptr,
                             &usedDefault) ||
        usedDefault) {
        error = lacks;
        return false;
    }
    out = result;
    return true;
#else
    iconv_t converter = iconv_open(("CP" + std::to_string(codePage)).c_str(), "UTF-8");
    if (converter == iconv_t(-1)) {
        error = "code page " + std::to_string(codePage) + " is not known on this system";
        return false;
    }
    std::string input = utf8, result(utf8.size() * 4 + 16, '\0');
    char* in = &input[0];
    char* to = &result[0];
    size_t inLeft = input.size(), outLeft = result.size();
    size_t done = iconv(converter, &in, &inLeft, &to, &outLeft);
    bool ok = done != size_t(-1) && inLeft == 0;
    // Stateful code pages end with their reset sequence.
    ok = ok && iconv(converter, nullptr, nullptr, &to, &outLeft) != size_t(-1);
    iconv_close(converter);
    if (!ok) {
        error = lacks;
        return false;
    }
    result.resize(result.size() - outLeft);
    out = result;
    return true;
#endif
}

bool readFileRange(const std::string& path, std::uint64_t offset, std::size_t length, std::string& content,
                   std::string& reason) {
    content.clear();
#ifdef _WIN32
    // Opened without waiting on anything: a pipe or a device is refused by
    // its type before a byte is read.
    HANDLE file = CreateFileW(wideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = systemReason(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                   !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!regular) {
        CloseHandle(file);
        reason = "not a regular file";
        return false;
    }
    const std::uint64_t size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    std::uint64_t want = offset >= size ? 0 : std::min<std::uint64_t>(size - offset, length);
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(offset);
    bool ok = want == 0 || SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    if (ok && want) {
        try {
            content.resize(std::size_t(want));
        } catch (const std::bad_alloc&) {
            CloseHandle(file);
            reason = "too large to be read";
            return false;
        }
    }
    std::size_t done = 0;
    while (ok && done < want) {
        DWORD chunk = DWORD(std::min<std::uint64_t>(want - done, 1u << 24)), got = 0;
        ok = ReadFile(file, &content[done], chunk, &got, nullptr) != 0;
        if (ok && got == 0) break;
        done += got;
    }
    if (!ok) reason = systemReason(GetLastError());
    CloseHandle(file);
#else
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
    // by its type right after.
    int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        ::close(file);
        return false;
    }
    const std::uint64_t size = std::uint64_t(info.st_size);
    std::uint64_t want = offset >= size ? 0 : std::min<std::uint64_t>(size - offset, length);
    if (want) {
        try {
            content.resize(std::size_t(want));
        } catch (const std::bad_alloc&) {
            ::close(file);
            reason = "too large to be read";
            return false;
        }
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < want) {
        ssize_t got = ::pread(file, &content[done], std::min<std::uint64_t>(want - done, 1u << 24),
                              off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        ok = got >= 0;
        if (!ok) reason = std::strerror(errno);
        if (got <= 0) break;
        done += std::size_t(got);
    }
    ::close(file);
#endif
    if (!ok) {
        content.clear();
        return false;
    }
    // A file that shrank while it was read gives what it still held.
    content.resize(done);
    return true;
}

bool readWholeFile(const std::string& path, std::string& content, std::string& reason) {
    return readFileRange(path, 0, std::size_t(-1), content, reason);
}

bool outputReplaceable(const std::string& path, std::string& reason) {
    std::error_code ec;
    fs::file_status status = fs::status(utf8Path(path), ec);
    // A folder, or a path that cannot be looked at, fails at the rename
    // with the system's own reason.
    if (ec || status.type() == fs::file_type::not_found || status.type() == fs::file_type::directory) return true;
    if (status.type() != fs::file_type::regular) {
        reason = "it is not a regular file";
        return false;
    }
#ifdef _WIN32
    DWORD attributes = GetFileAttributesW(wideText(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
#else
    // By its mode, not by access(): an administrator may write anything.
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && !(info.st_mode & S_IWUSR)) {
#endif
        reason = "it is read-only";
        return false;
    }
    return true;
}

bool writeFileReplacing(const std::string& path, const void* data, size_t size, const std::string& toolName,
                        const std::string* permissionsFrom, std::string& reason) {
    if (!outputReplaceable(path, reason)) return false;
    const std::string base = path + "." + toolName + "-part";
    std::string part;
    PartFile file = kNoPart;
    for (int n = 0; n < 100 && file == kNoPart; ++n) {
        part = n ? base + "-" + std::to_string(n) : base;
#ifdef _WIN32
        DWORD error;
#else
        int error;
#endif
        file = createExclusive(part, error);
        if (file == kNoPart && !alreadyThere(error)) {
#ifdef _WIN32
            reason = systemReason(error);
#else
            reason = std::strerror(error);
#endif
            return false;
        }
    }
    if (file == kNoPart) {
        reason = "the part files " + base + "... stand in the way";
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    bool ok = true;
#ifdef _WIN32
    for (size_t done = 0; ok && done < size;) {
        DWORD chunk = DWORD(std::min<size_t>(size - done, 1u << 30)), written = 0;
        ok = WriteFile(file, bytes + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    if (!ok) reason = systemReason(GetLastError());
    (void)permissionsFrom;  // Windows gives a new file the folder's permissions
    if (!CloseHandle(file) && ok) {
        ok = false;
        reason = systemReason(GetLastError());
    }
    if (ok && !MoveFileExW(wideText(part).c_str(), wideText(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ok = false;
        reason = systemReason(GetLastError());
    }
    if (!ok) DeleteFileW(wideText(part).c_str());
#else
    for (size_t done = 0; ok && done < size;) {
        ssize_t written = ::write(file, bytes + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        ok = written > 0;
        if (ok) done += size_t(written);
    }
    if (!ok) reason = std::strerror(errno);
    struct stat from;
    if (ok && permissionsFrom && stat(permissionsFrom->c_str(), &from) == 0 &&
        fchmod(file, from.st_mode & 07777) != 0) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (::close(file) != 0 && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (ok && std::rename(part.c_str(), path.c_str()) != 0) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (!ok) unlink(part.c_str());
#endif
    return ok;
}

#ifdef _WIN32
std::wstring wideText(const std::string& utf8) {
    std::u16string units;
    utf8ToUtf16(utf8, units);
    return std::wstring(units.begin(), units.end());
}
#endif

fs::path utf8Path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string utf8Text(const fs::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(utf8Path(a), utf8Path(b), ec) && !ec;
}

std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tools
