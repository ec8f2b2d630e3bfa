#include "tools/brand/manifest_edit.h"

#include <cctype>
#include <vector>

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s) {
    size_t begin = s.find_first_not_of(" \t\r\n"), end = s.find_last_not_of(" \t\r\n");
    return begin == std::string::npos ? std::string() : s.substr(begin, end - begin + 1);
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; }

// Where an element with the local name `name` (any namespace prefix) lies.
struct Element {
    size_t start = std::string::npos;  // its '<'
    size_t openEnd = 0;                // after the start tag's '>'
    size_t contentEnd = 0;             // the end tag's '<' (openEnd when empty)
    size_t end = 0;                    // after the whole element
    bool selfClosing = false;
    bool found() const { return start != std::string::npos; }
};

Element findElement(const std::string& text, const std::string& name, size_t from = 0) {
    Element e;
    for (size_t at = text.find(name, from); at != std::string::npos; at = text.find(name, at + 1)) {
        size_t after = at + name.size();
        if (after >= text.size() || isNameChar(text[after]) || text[after] == ':') continue;
        size_t tag = at;
        if (tag > 0 && text[tag - 1] == ':') {
            while (tag > 0 && isNameChar(text[tag - 1])) --tag;
            if (tag > 0 && text[tag - 1] == ':') --tag;
            while (tag > 0 && isNameChar(text[tag - 1])) --tag;
        }
        if (tag == 0 || text[tag - 1] != '<') continue;
        e.start = tag - 1;
        size_t close = text.find('>', after);
        if (close == std::string::npos) return Element();
        e.openEnd = close + 1;
        e.selfClosing = text[close - 1] == '/';
        if (e.selfClosing) {
            e.contentEnd = e.end = e.openEnd;
            return e;
        }
        std::string prefix = text.substr(tag, at - tag);
        std::string endTag = "</" + prefix + name;
        size_t endAt = text.find(endTag, e.openEnd);
        size_t endClose = endAt == std::string::npos ? endAt : text.find('>', endAt);
        if (endClose == std::string::npos) return Element();
        e.contentEnd = endAt;
        e.end = endClose + 1;
        return e;
    }
    return e;
}

// The value of `attribute` in the start tag of `e`: its first and past-last
// character.
bool findAttribute(const std::string& text, const Element& e, const std::string& attribute, size_t& begin,
                   size_t& end) {
    for (size_t at = text.find(attribute, e.start); at != std::string::npos && at < e.openEnd;
         at = text.find(attribute, at + 1)) {
        if (!std::isspace(static_cast<unsigned char>(text[at - 1]))) continue;
        size_t p = at + attribute.size();
        while (p < e.openEnd && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
        if (p >= e.openEnd || text[p] != '=') continue;
        ++p;
        while (p < e.openEnd && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
        if (p >= e.openEnd || (text[p] != '"' && text[p] != '\'')) return false;
        size_t q = text.find(text[p], p + 1);
        if (q == std::string::npos || q >= e.openEnd) return false;
        begin = p + 1;
        end = q;
        return true;
    }
    return false;
}

// Sets the content of `e` (a self-closing element gets an end tag).
void setContent(std::string& text, const Element& e, const std::string& content) {
    if (!e.selfClosing) {
        text.replace(e.openEnd, e.contentEnd - e.openEnd, content);
        return;
    }
    std::string open = text.substr(e.start, e.openEnd - e.start);
    size_t slash = open.rfind('/');
    open.erase(slash, 1);
    std::string tagName = open.substr(1, open.find_first_of(" \t\r\n>") - 1);
    text.replace(e.start, e.end - e.start, open + content + "</" + tagName + ">");
}

// The line break the manifest uses.
std::string lineBreak(const std::string& text) { return text.find("\r\n") != std::string::npos ? "\r\n" : "\n"; }

// The blanks that start the line holding `at`.
std::string indentAt(const std::string& text, size_t at) {
    size_t lineStart = text.rfind('\n', at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    size_t p = lineStart;
    while (p < at && (text[p] == ' ' || text[p] == '\t')) ++p;
    return text.substr(lineStart, p - lineStart);
}

}  // namespace

bool parseExecutionLevel(const std::string& value, std::string& level) {
    for (const char* known : {"asInvoker", "highestAvailable", "requireAdministrator"})
        if (value == known) {
            level = known;
            return true;
        }
    return false;
}

bool parseDpiAwareness(const std::string& value, std::string& setting) {
    setting.clear();
    size_t from = 0;
    while (true) {
        size_t comma = value.find(',', from);
        std::string item = lower(trimmed(value.substr(from, comma == std::string::npos ? comma : comma - from)));
        const char* written = nullptr;
        if (item == "unaware")
            written = "unaware";
        else if (item == "system")
            written = "system";
        else if (item == "permonitor")
            written = "PerMonitor";
        else if (item == "permonitorv2")
            written = "PerMonitorV2";
        if (!written) return false;
        setting += (setting.empty() ? "" : ", ") + std::string(written);
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

bool editManifest(const std::string& manifest, const ManifestEdits& edits, std::string& edited, std::string& error) {
    std::string text = manifest;
    if (edits.executionLevel) {
        Element e = findElement(text, "requestedExecutionLevel");
        size_t begin = 0, end = 0;
        if (!e.found() || !findAttribute(text, e, "level", begin, end)) {
            error = "the manifest has no requestedExecutionLevel element with a level to set";
            return false;
        }
        text.replace(begin, end - begin, *edits.executionLevel);
    }
    if (edits.dpiAwareness) {
        Element e = findElement(text, "dpiAwareness");
        if (!e.found()) {
            error = "the manifest has no dpiAwareness element to set";
            return false;
        }
        setContent(text, e, *edits.dpiAwareness);
        // Windows before 10 (1607) reads only dpiAware: the nearest it knows.
        Element old = findElement(text, "dpiAware");
        if (old.found()) {
            std::string list = lower(*edits.dpiAwareness);
            std::string aware = list.find("permonitor") != std::string::npos ? "true/PM"
                                : list.find("system") != std::string::npos   ? "true"
                                                                             : "false";
            setContent(text, old, aware);
        }
    }
    if (edits.longPathAware) {
        Element e = findElement(text, "longPathAware");
        if (e.found()) {
            setContent(text, e, "true");
        } else {
            Element settings = findElement(text, "windowsSettings");
            if (!settings.found() || settings.selfClosing) {
                error = "the manifest has no windowsSettings element to add longPathAware to";
                return false;
            }
            // A line of its own before the end tag, indented one step
            // deeper than that tag.
            std::string indent = indentAt(text, settings.contentEnd);
            size_t lineStart = settings.contentEnd - indent.size();
            bool ownLine = lineStart > 0 && text[lineStart - 1] == '\n';
            std::string element =
                "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>";
            if (ownLine)
                text.insert(lineStart, indent + "  " + element + lineBreak(text));
            else
                text.insert(settings.contentEnd, element);
        }
    }
    edited = text;
    return true;
}
