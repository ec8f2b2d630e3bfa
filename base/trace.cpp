#include "base/trace.h"

#include "base/decimal_text.h"
#include "base/messages.h"

TraceSink* activeTraceSink = nullptr;

void setTraceSink(TraceSink* sink) { activeTraceSink = sink; }

void trace(const char* topic, std::string_view text) { trace(topic, {text}); }

void trace(const char* topic, std::initializer_list<std::string_view> pieces) {
    if (!activeTraceSink) return;
    std::string line = topic;
    line += ": ";
    for (std::string_view piece : pieces) line.append(piece.data(), piece.size());
    activeTraceSink->write(line);
}

std::string traceLinePrefix(std::uint32_t milliseconds, std::uint32_t threadId) {
    return formatMessage("%7u ms  thread %-6u ",
                         {static_cast<unsigned long>(milliseconds), static_cast<unsigned long>(threadId)});
}

bool isTraceFileHead(const std::string& head) {
    if (head.empty()) return true;
    std::size_t i = 0;
    auto digits = [&]() {
        std::size_t from = i;
        while (i < head.size() && head[i] >= '0' && head[i] <= '9') ++i;
        return i > from;
    };
    auto text = [&](const char* expected) {
        for (; *expected; ++expected, ++i)
            if (i >= head.size() || head[i] != *expected) return false;
        return true;
    };
    while (i < head.size() && head[i] == ' ') ++i;
    if (!digits() || !text(" ms  thread ") || !digits()) return false;
    while (i < head.size() && head[i] == ' ') ++i;
    return text("start: ");
}

std::string traceNumber(std::int64_t number) { return signedDecimalText(number); }

std::string traceUtf8(const std::u16string& text) {
    std::string utf8;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}
