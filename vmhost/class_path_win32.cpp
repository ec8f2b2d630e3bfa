#include "vmhost/class_path.h"

#include "base/system_code_page.h"
#include "base/trace.h"
#include "base/win32/glue_handles.h"

namespace {

// The short name keeps only three characters of the extension: it stands
// for the file only when the long name itself is a jar's.
bool isWideJarName(const wchar_t* name) {
    std::size_t length = lstrlenW(name);
    if (length < 4) return false;
    const wchar_t* suffix = name + length - 4;
    return lstrcmpW(suffix, L".jar") == 0 || lstrcmpW(suffix, L".JAR") == 0;
}

std::wstring wideFolder(const std::string& folder) {
    int size = MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, nullptr, 0);
    if (size <= 0) return std::wstring();
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, &text[0], size);
    text.resize(static_cast<std::size_t>(size - 1));
    return text;
}

class FileSystemFolderReader : public FolderReader {
public:
    std::vector<std::string> fileNames(const std::string& folder) const override {
        std::vector<std::string> names;
        // Listed wide: the ANSI listing gives "?" or a best-fit character for
        // a name outside the code page. "*" rather than "*.jar": a pattern
        // would also match the short 8.3 names, so "a.jarx" would come back
        // as a .jar file.
        WIN32_FIND_DATAW data;
        UniqueFindHandle find(FindFirstFileW((wideFolder(folder) + L"*").c_str(), &data));
        if (!find) return names;
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            std::string name;
            if (exactAnsiName(data.cFileName, name)) {
                names.push_back(std::move(name));
                continue;
            }
            // Only a jar's name matters here. Its short name is ASCII or
            // the code page's own and opens the same file.
            if (!isWideJarName(data.cFileName)) continue;
            if (data.cAlternateFileName[0] && exactAnsiName(data.cAlternateFileName, name)) {
                names.push_back(std::move(name));
            } else if (tracing()) {
                trace("class path", {folder,
                                     ": a jar whose name the ANSI code page cannot hold and that has no "
                                     "short name is left out"});
            }
        } while (FindNextFileW(find.get(), &data));
        return names;
    }
};

}  // namespace

const FolderReader& systemFolderReader() {
    static const FileSystemFolderReader reader;
    return reader;
}
