#include "vmhost/application_jar.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t kEndRecordSize = 22;

std::uint32_t little32(const std::string& b, std::size_t at) {
    return std::uint32_t(static_cast<unsigned char>(b[at])) |
           std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 8 |
           std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 16 |
           std::uint32_t(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t little16(const std::string& b, std::size_t at) {
    return std::uint16_t(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

}  // namespace

namespace {

// The scan of both rules; `table` is where a certificate table begins, 0
// for none.
bool showsCarriedJar(const std::string& tail, std::uint64_t fileSize, std::uint64_t imageEnd, std::uint64_t table) {
    if (tail.size() < kEndRecordSize || tail.size() > fileSize) return false;
    const std::uint64_t tailStart = fileSize - tail.size();
    // From the end backwards: the last record is the zip's, and the same
    // bytes inside a comment or a signature do not describe the jar.
    for (std::size_t p = tail.size() - kEndRecordSize + 1; p-- > 0;) {
        if (little32(tail, p) != 0x06054B50) continue;
        const std::uint64_t record = tailStart + p;
        if (record < imageEnd) return false;
        const std::uint64_t directorySize = little32(tail, p + 12);
        const std::uint64_t directoryOffset = little32(tail, p + 16);
        const std::uint64_t commentEnd = record + kEndRecordSize + little16(tail, p + 20);
        if (table && record + kEndRecordSize > table) {
            // Past the signed content, where anyone may add bytes without
            // breaking the signature: a zip reader that takes the last
            // record it can use would run what this one describes.
            if (directorySize <= record) return false;
            continue;
        }
        // Signed: the jar ends where the table begins (the table starts on
        // 8 bytes), or its comment covers the table to the end.
        const bool ends = !table ? commentEnd <= fileSize
                                 : commentEnd == fileSize || (commentEnd <= table && table - commentEnd < 8);
        if (ends && directoryOffset >= imageEnd && directoryOffset + directorySize == record) return true;
    }
    return false;
}

}  // namespace

bool tailShowsCarriedJar(const std::string& tail, std::uint64_t fileSize, std::uint64_t imageEnd) {
    return showsCarriedJar(tail, fileSize, imageEnd, 0);
}

bool signedTailShowsCarriedJar(const std::string& tail, std::uint64_t fileSize, std::uint64_t imageEnd,
                               std::uint64_t tableStart) {
    // A table that starts inside the image leaves every record after the
    // image unsigned: none is taken.
    return showsCarriedJar(tail, fileSize, imageEnd, tableStart);
}

namespace {

// An attribute's name: 1 to 70 of A-Z, a-z, 0-9, "_" and "-".
bool isAttributeName(const std::string& line, std::size_t length) {
    if (length == 0 || length > 70) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = line[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    }
    return true;
}

}  // namespace

bool manifestMainClass(const std::string& manifest, std::string& mainClass) {
    // Where the reader is: in the main section's attributes, between
    // sections (empty lines skipped, a "Name: " line expected), or in a
    // later section's attributes.
    enum { Main, Between, Section } where = Main;
    // `pending`: the line before may be continued; `mainAttribute`: it is
    // the main section's Main-Class, whose value `found` collects.
    bool pending = false, named = false, mainAttribute = false;
    std::string found;
    for (std::size_t i = 0;;) {
        const std::size_t end = manifest.find_first_of("\r\n", i);
        // A last line without its end is not read at all.
        if (end == std::string::npos) break;
        const std::size_t next = end + (manifest.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        // The reader's line buffer holds 512 bytes, the line's end included.
        if (next - i > 512) return false;
        const std::string line = manifest.substr(i, end - i);
        i = next;
        if (where == Between) {
            if (line.empty()) continue;
            if (line.size() < 6 || !equalsIgnoringCase(line.substr(0, 6), "name: ")) return false;
            where = Section;
            mainAttribute = false;
            pending = true;  // its continuation lines belong to the name
        } else if (line.empty()) {
            pending = false;
            where = Between;
        } else if (line[0] == ' ') {
            if (!pending) return false;  // a continuation of nothing
            if (mainAttribute) found += line.substr(1);
        } else {
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos || !isAttributeName(line, colon) || line.compare(colon, 2, ": ") != 0)
                return false;
            mainAttribute = where == Main && equalsIgnoringCase(line.substr(0, colon), "Main-Class");
            // The last of duplicates wins.
            if (mainAttribute) found = line.substr(colon + 2);
            named = named || mainAttribute;
            pending = true;
        }
    }
    // As String.trim: every character up to the blank at either end.
    std::size_t first = 0, last = found.size();
    while (first < last && static_cast<unsigned char>(found[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(found[last - 1]) <= ' ') --last;
    if (!named || first == last) return false;
    mainClass = found.substr(first, last - first);
    return true;
}

bool isClassNameText(const std::string& name) {
    bool segmentStart = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '.' || c == '/') {
            if (segmentStart) return false;
            segmentStart = true;
            continue;
        }
        segmentStart = false;
        if (c < 0x80) {
            if (c < ' ' || c == 0x7F || c == ';' || c == '[') return false;
            continue;
        }
        // Modified UTF-8 has no four-byte form (a character beyond U+FFFF is
        // a pair of encoded surrogates) and no overlong one.
        const int more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : 0;
        if (!more || name.size() - i <= std::size_t(more)) return false;
        if (c == 0xE0 && static_cast<unsigned char>(name[i + 1]) < 0xA0) return false;
        for (int k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return false;
        i += std::size_t(more);
    }
    return !segmentStart;
}

namespace {

// The bytes of `stream` through InputStream.read(byte[]); false when a
// Java exception stops it.
bool readStream(JNIEnv* env, jobject stream, std::string& content) {
    // A manifest is a few lines; one far larger is no manifest to trust.
    const jsize chunk = 4096;
    const std::size_t limit = 1 << 20;
    jclass inputStream = env->FindClass("java/io/InputStream");
    jmethodID read = inputStream ? env->GetMethodID(inputStream, "read", "([B)I") : nullptr;
    jbyteArray buffer = read ? env->NewByteArray(chunk) : nullptr;
    bool ok = buffer != nullptr;
    while (ok) {
        jint n = env->CallIntMethod(stream, read, buffer);
        if (env->ExceptionCheck())
            ok = false;
        else if (n < 0)
            break;
        else if (n > chunk || content.size() + std::size_t(n) > limit)
            ok = false;
        else {
            std::size_t at = content.size();
            content.resize(at + std::size_t(n));
            if (n) env->GetByteArrayRegion(buffer, 0, n, reinterpret_cast<jbyte*>(&content[at]));
        }
    }
    if (buffer) env->DeleteLocalRef(buffer);
    if (inputStream) env->DeleteLocalRef(inputStream);
    return ok;
}

void closeQuietly(JNIEnv* env, jobject object) {
    if (env->ExceptionCheck()) env->ExceptionDescribe();
    jclass type = env->GetObjectClass(object);
    jmethodID close = env->GetMethodID(type, "close", "()V");
    if (close) env->CallVoidMethod(object, close);
    if (env->ExceptionCheck()) env->ExceptionClear();
    env->DeleteLocalRef(type);
}

}  // namespace

bool jarMainClass(JNIEnv* env, const TextDecoder& decoder, const std::string& path, std::string& mainClass) {
    jclass jarFile = env->FindClass("java/util/jar/JarFile");
    jmethodID open = jarFile ? env->GetMethodID(jarFile, "<init>", "(Ljava/lang/String;)V") : nullptr;
    jmethodID getEntry =
        open ? env->GetMethodID(jarFile, "getEntry", "(Ljava/lang/String;)Ljava/util/zip/ZipEntry;") : nullptr;
    jmethodID getStream =
        getEntry ? env->GetMethodID(jarFile, "getInputStream", "(Ljava/util/zip/ZipEntry;)Ljava/io/InputStream;")
                 : nullptr;
    jstring name = getStream ? javaStringFromText(env, decoder, path) : nullptr;
    jobject jar = name ? env->NewObject(jarFile, open, name) : nullptr;
    jstring entryName = jar ? env->NewStringUTF("META-INF/MANIFEST.MF") : nullptr;
    jobject entry = entryName ? env->CallObjectMethod(jar, getEntry, entryName) : nullptr;
    jobject stream = entry && !env->ExceptionCheck() ? env->CallObjectMethod(jar, getStream, entry) : nullptr;
    std::string manifest;
    bool read = stream && !env->ExceptionCheck() && readStream(env, stream, manifest);
    if (stream) closeQuietly(env, stream);
    if (jar) closeQuietly(env, jar);
    if (env->ExceptionCheck()) env->ExceptionDescribe();
    for (jobject ref : {jobject(jarFile), jobject(name), jar, jobject(entryName), entry, stream})
        if (ref) env->DeleteLocalRef(ref);
    return read && manifestMainClass(manifest, mainClass);
}
