#include "vmhost/class_path.h"

namespace {

bool isJarName(const std::string& name) {
    // '.' is never part of a double-byte character, so a byte comparison of
    // the last four bytes cannot cut one.
    if (name.size() < 4) return false;
    std::string suffix = name.substr(name.size() - 4);
    return suffix == ".jar" || suffix == ".JAR";
}

}  // namespace

bool isClassPathWildcard(const CodePage& cp, const std::string& entry, std::string& folder) {
    // Where the last and the second-last characters start.
    std::size_t last = std::string::npos;
    std::size_t before = std::string::npos;
    for (std::size_t i = 0; i < entry.size(); i = cp.next(entry, i)) {
        before = last;
        last = i;
    }
    if (last == std::string::npos || last + 1 != entry.size() || entry[last] != '*') return false;
    if (last != 0 && (before + 1 != last || (entry[before] != '\\' && entry[before] != '/'))) return false;
    folder = entry.substr(0, last);
    return true;
}

std::string expandClassPathWildcards(const CodePage& cp, const std::string& classPath, const FolderReader& reader) {
    std::string result;
    bool first = true;
    auto append = [&](const std::string& entry) {
        if (!first) result += ';';
        result += entry;
        first = false;
    };
    std::size_t start = 0;
    for (;;) {
        std::size_t end = findChar(cp, classPath, ';', start);
        std::string entry = classPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string folder;
        if (isClassPathWildcard(cp, entry, folder)) {
            std::vector<std::string> jars;
            for (const std::string& name : reader.fileNames(folder)) {
                if (!isJarName(name)) continue;
                // Insertion into the sorted list: folders are small.
                jars.push_back(name);
                for (std::size_t i = jars.size() - 1; i > 0 && jars[i] < jars[i - 1]; --i) jars[i].swap(jars[i - 1]);
            }
            for (const std::string& jar : jars) append(folder + jar);
        } else {
            append(entry);
        }
        if (end == std::string::npos) return result;
        start = end + 1;
    }
}

std::string firstJarEntry(const CodePage& cp, const std::string& classPath) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = findChar(cp, classPath, ';', start);
        std::string entry = classPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (endsWithJar(cp, entry)) return entry;
        if (end == std::string::npos) return std::string();
        start = end + 1;
    }
}
