#pragma once
// What the packagers' tools share, so that they treat text, files and their
// own version alike:
// - every text a tool handles is UTF-8: its arguments (read wide on Windows,
//   so that names outside the ANSI code page survive), paths and messages;
// - a text that ends up where the launcher reads it in the ANSI code page
//   (the Upgrade Code) is converted to that code page first;
// - outputs are written to an exclusively created part file beside the
//   target and renamed into place, so the target is either untouched or
//   complete, and nothing that already stands beside it is followed or
//   overwritten.
// Plain values only; no exceptions leave these functions.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

// The program's arguments without its name, as UTF-8. On Windows they come
// from the wide command line (argc and argv are not used there).
std::vector<std::string> toolArguments(int argc, char** argv);

// "NAME (Kesto) VERSION\n", the answer to --version.
std::string versionText(const std::string& toolName);

// UTF-8 and UTF-16. utf8ToUtf16 answers false on malformed UTF-8 (also
// overlong forms and surrogates); utf16ToUtf8 writes U+FFFD for a lone
// surrogate.
bool utf8ToUtf16(const std::string& text, std::u16string& out);
std::string utf16ToUtf8(const std::u16string& text);

// The code page the tools assume for the user's machine unless told
// otherwise (Western Windows).
constexpr unsigned kDefaultCodePage = 1252;

// "1252" or "932": a Windows code page number; false for anything else.
bool parseCodePage(const std::string& text, unsigned& codePage);

// `utf8` in Windows code page `codePage` (65001 is UTF-8 itself), as a
// settings file in that code page holds it. False, with a reason, when the
// text is not UTF-8, holds a character the code page lacks, or the code
// page is unknown here.
bool textInCodePage(const std::string& utf8, unsigned codePage, std::string& out, std::string& error);

// The whole content of the file at `path`; false with the system's reason
// ("No such file or directory") otherwise. Only a regular file is read (a
// FIFO, a device or a folder is refused without waiting on it), and never
// more than the size it has when it is opened.
bool readWholeFile(const std::string& path, std::string& content, std::string& reason);

// Up to `length` bytes from `offset` of the regular file at `path` (fewer at
// its end), by the same rules.
bool readFileRange(const std::string& path, std::uint64_t offset, std::size_t length, std::string& content,
                   std::string& reason);

// Whether an output may be written to `path`: nothing stands there, or a
// regular file that its owner may write (a read-only one stays as it is).
bool outputReplaceable(const std::string& path, std::string& reason);

// Writes `size` bytes at `data` as the file `path`: first into
// "PATH.TOOL-part", created exclusively (when something stands there, a
// numbered part name is tried instead; none is ever opened or removed), then
// renamed over `path`; refused when `outputReplaceable` says no. When
// `permissionsFrom` is given, the new file takes that file's permissions. False with the system's reason otherwise, and
// then no part file is left and `path` is as it was.
bool writeFileReplacing(const std::string& path, const void* data, size_t size, const std::string& toolName,
                        const std::string* permissionsFrom, std::string& reason);

#ifdef _WIN32
// UTF-8 as the wide text of the Windows functions.
std::wstring wideText(const std::string& utf8);
#endif

// Paths to and from UTF-8 text, the same in C++17 and C++20.
std::filesystem::path utf8Path(const std::string& text);
std::string utf8Text(const std::filesystem::path& path);

// True when both paths name one existing file (links and case included).
bool sameFile(const std::string& a, const std::string& b);
// The last component of a path ("MyApp.exe" of "out/MyApp.exe" or "out\MyApp.exe").
std::string fileNameOf(const std::string& path);

}  // namespace tools
