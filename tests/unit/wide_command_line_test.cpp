// The arguments for main come from the wide command line, the ANSI list
// serves everything else: both splits must agree wherever the ANSI code
// page can hold the command line.
#include <gtest/gtest.h>

#include <iconv.h>

#include "base/command_line.h"

namespace {

// Converts between UTF-16 and a code page with the host's iconv; false when
// the text has a character the target cannot hold.
bool convert(const char* from, const char* to, const std::string& in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string buffer(in.size() * 4 + 4, '\0');
    char* source = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char* target = &buffer[0];
    std::size_t room = buffer.size();
    bool ok = iconv(cd, &source, &left, &target, &room) != static_cast<std::size_t>(-1) && left == 0;
    iconv_close(cd);
    out.assign(buffer.data(), buffer.size() - room);
    return ok;
}

std::string utf16Bytes(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::u16string fromUtf16Bytes(const std::string& bytes) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text +=
            static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
}

struct AnsiCodePage {
    const char* name;  // iconv's name
    CodePage cp;

    bool encode(const std::u16string& text, std::string& ansi) const {
        return convert("UTF-16LE", name, utf16Bytes(text), ansi);
    }
    std::u16string decode(const std::string& ansi) const {
        std::string bytes;
        EXPECT_TRUE(convert(name, "UTF-16LE", ansi, bytes)) << name;
        return fromUtf16Bytes(bytes);
    }
    std::u16string wideSpaces() const {
        std::u16string singleBytes(256, u'\0');
        for (int b = 1; b < 256; ++b) {
            std::string bytes;
            if (!cp.leadByte[b] && convert(name, "UTF-16LE", std::string(1, static_cast<char>(b)), bytes))
                singleBytes[b] = fromUtf16Bytes(bytes)[0];
        }
        return wideSpacesOf(cp, singleBytes);
    }
};

AnsiCodePage westernCodePage() {
    // Windows classes the no-break space (0xA0) of code page 1252 as a space.
    CodePage cp = CodePage::singleByte();
    cp.space[0xA0] = true;
    return {"CP1252", cp};
}

AnsiCodePage japaneseCodePage() { return {"CP932", CodePage::japanese()}; }

// Splits `commandLine` both ways and compares entry by entry; false (and no
// check) when the code page cannot hold the command line.
bool checkAgreement(const AnsiCodePage& page, const std::u16string& spaces, const std::u16string& commandLine) {
    std::string ansi;
    if (!page.encode(commandLine, ansi)) return false;
    std::vector<std::u16string> fromAnsi;
    for (const std::string& argument : argumentsFromCommandLine(page.cp, ansi))
        fromAnsi.push_back(page.decode(argument));
    std::vector<std::u16string> fromWide = argumentsFromCommandLine(spaces, commandLine);
    EXPECT_EQ(fromWide, fromAnsi) << page.name << ": " << ansi;
    return true;
}

// Every command line of up to five characters over an alphabet of the
// characters that matter: the blank, the quote, a tab, a backslash, a
// letter, and the code page's own (a space outside ASCII; in 932 a
// character whose second byte is a backslash, the ideographic space, which
// is a double-byte character there, and a half-width katakana).
TEST(WideCommandLine, AgreesWithTheAnsiSplitOnEveryShortCommandLine) {
    struct Page {
        AnsiCodePage page;
        std::u16string alphabet;
    } pages[] = {
        {westernCodePage(), u" \"\ta\\\u00E9\u00A0"},
        {japaneseCodePage(), u" \"\ta\\\u8868\u3000\uFF71"},
    };
    for (const Page& p : pages) {
        const std::u16string spaces = p.page.wideSpaces();
        const std::size_t n = p.alphabet.size();
        int checked = 0;
        for (std::size_t length = 0; length <= 5; ++length) {
            std::size_t total = 1;
            for (std::size_t i = 0; i < length; ++i) total *= n;
            for (std::size_t index = 0; index < total; ++index) {
                std::u16string line;
                for (std::size_t i = 0, rest = index; i < length; ++i, rest /= n) line += p.alphabet[rest % n];
                if (checkAgreement(p.page, spaces, line)) ++checked;
            }
        }
        EXPECT_GT(checked, 10000) << p.page.name;
        if (HasFailure()) return;
    }
}

TEST(WideCommandLine, AgreesOnTheRulesTable) {
    const std::u16string lines[] = {
        u"\"C:\\My Apps\\app.exe\" -x \"a b\"",
        u"C:\\My Apps\\app.exe x",
        u"app.exe \"\"",
        u"app.exe \"a\"b a\"b c\"d \"C:\\dir\\\" x",
        u"\t\r\napp.exe   a\tb  \"unclosed \t\n",
        u"\"C:\\Program Files\\App\\run.exe\" caf\u00E9.txt \"\u00C9t\u00E9 2024\\\"",
    };
    const AnsiCodePage page = westernCodePage();
    for (const std::u16string& line : lines) EXPECT_TRUE(checkAgreement(page, page.wideSpaces(), line));
}

// Where the ANSI code page cannot hold an argument, the wide split still
// has it whole: that is the argument main receives.
TEST(WideCommandLine, KeepsWhatTheAnsiCodePageCannotHold) {
    const AnsiCodePage western = westernCodePage();
    std::string ansi;
    EXPECT_FALSE(western.encode(u"\u65E5\u672C\u8A9E.txt", ansi));
    EXPECT_EQ(argumentsFromCommandLine(western.wideSpaces(), u"run.exe \u65E5\u672C\u8A9E.txt \"\u00DCn \u00EF\""),
              (std::vector<std::u16string>{u"\u65E5\u672C\u8A9E.txt", u"\u00DCn \u00EF"}));
    // The ideographic space is no separator and, being a double-byte
    // character in 932, not trimmed either.
    const AnsiCodePage japanese = japaneseCodePage();
    EXPECT_EQ(argumentsFromCommandLine(japanese.wideSpaces(), u"run.exe \u3000a\u3000"),
              (std::vector<std::u16string>{u"\u3000a\u3000"}));
    EXPECT_EQ(western.wideSpaces(), (std::u16string{u"\t\n\v\f\r \u00A0"}));
}

}  // namespace
