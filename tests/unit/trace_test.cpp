#include <gtest/gtest.h>

#include "base/trace.h"
#include "settings/settings_store.h"
#include "unit/support/fake_profile_reader.h"
#include "unit/support/recording_sink.h"

namespace {

TEST(Trace, NothingIsWrittenWithoutASink) {
    EXPECT_FALSE(tracing());
    trace("topic", "text");  // must not crash or write anywhere
    RecordingSink sink;
    EXPECT_TRUE(tracing());
    trace("runtime", "chosen");
    EXPECT_EQ(sink.lines, std::vector<std::string>{"runtime: chosen"});
}

TEST(Trace, AppendsOnlyToAnEmptyFileOrATrace) {
    const struct {
        std::string head;
        bool trace;
    } cases[] = {
        {"", true},
        {traceLinePrefix(12, 36) + "start: C:\\app\\run.exe at 2026-12-18 17:09:42", true},
        {traceLinePrefix(4294967295u, 4294967295u) + "start: C:\\a", true},
        {traceLinePrefix(12, 36) + "runtime: chosen", false},
        {"[Java Runtime Environment]\r\nMain Class=app.Main\r\n", false},
        {"MZ\x90", false},
        {"     12 ms  thread 36     sta", false},
        {"     ms  thread 36     start: ", false},
        {"Report\r\n     12 ms  thread 36     start: ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isTraceFileHead(c.head), c.trace) << c.head;
    EXPECT_GE(kTraceFileHeadSize, traceLinePrefix(4294967295u, 4294967295u).size() + 7);
}

TEST(Trace, Utf8OfWideText) {
    const struct {
        std::u16string wide;
        std::string utf8;
    } cases[] = {
        {u"report.txt", "report.txt"},
        {u"caf\u00E9", "caf\xC3\xA9"},
        {u"\u65E5\u672C.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},  // a surrogate pair is one character
        {std::u16string(u"a\xD800"
                        u"b"),
         "a\xEF\xBF\xBD"
         "b"},  // an unpaired one is U+FFFD
        {std::u16string(1, u'\xDC00'), "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(traceUtf8(c.wide), c.utf8);
}

TEST(Trace, LinesStartWithTimeAndThreadInColumns) {
    EXPECT_EQ(traceLinePrefix(12, 36), "     12 ms  thread 36     ");
    EXPECT_EQ(traceLinePrefix(4294967295u, 4294967295u), "4294967295 ms  thread 4294967295 ");
    EXPECT_EQ(traceList(std::vector<std::string>{"a", "b c", ""}), "[a] [b c] [\"\"]");
}

// Each lookup names the layer its value came from; the Upgrade Code and
// what the embedded block gives are only ever "set".
TEST(Trace, SettingsNameTheirLayerAndHideTheUpgradeCodeAndTheBlocksValues) {
    const std::string file = "C:\\App\\run.ini";
    FakeProfileReader reader;
    reader.set(file, "A", "fromFile", "1");
    reader.set(file, "A+", "extended", "2");
    reader.set(file, "A+", "both", "3");
    reader.set(file, "Product Information", "Upgrade Code", "{SECRET-1234}");
    SettingsStore store(reader, CodePage::singleByte(), file, "[A]\r\nembedded=e\r\nboth=b\r\n");
    RecordingSink sink;
    std::vector<bool> fromBlock;
    for (const char* key : {"fromFile", "extended", "embedded", "both", "absent"}) {
        bool embedded = true;
        store.lookup("A", key, embedded);
        fromBlock.push_back(embedded);
    }
    store.lookup("Product Information", "Upgrade Code");
    EXPECT_EQ(sink.lines, (std::vector<std::string>{
                              "setting: [A] fromFile = 1 (file)",
                              "setting: [A] extended =  2 (\"+\" section)",
                              "setting: [A] embedded = set (embedded block)",
                              "setting: [A] both = set (embedded block and \"+\" section)",
                              "setting: [A] absent: not set",
                              "setting: [Product Information] Upgrade Code = set (file)",
                          }));
    EXPECT_EQ(fromBlock, (std::vector<bool>{false, false, true, true, false}));
}

}  // namespace

#include "runtime/runtime_search.h"

namespace {

RuntimeCandidate candidate(const char* version, const char* home, bool preferred, bool server) {
    RuntimeCandidate c;
    c.version.parse(CodePage::singleByte(), version, 0);
    c.home = home;
    c.preferred = preferred;
    c.hasServerVm = server;
    return c;
}

// Why each ranked runtime lost: the reason is the rule that put the chosen
// one first.
TEST(Trace, RankedRuntimesSayWhyTheyWereNotChosen) {
    struct Case {
        const char* name;
        JvmType type;
        std::vector<std::string> preferredVersions;
        std::vector<std::string> expected;
    } cases[] = {
        {"by kind, then version",
         JvmType::Default,
         {},
         {"runtime: ranked 1.6 at B\\: chosen", "runtime: ranked 1.5 at C\\: not chosen: lower version",
          "runtime: ranked 1.8 at A\\: not chosen: not of the favoured source or provider"}},
        {"server VM first",
         JvmType::FavorServer,
         {},
         {"runtime: ranked 1.5 at C\\: chosen",
          "runtime: ranked 1.6 at B\\: not chosen: no server VM (JVM Type favor_server)",
          "runtime: ranked 1.8 at A\\: not chosen: not of the favoured source or provider"}},
        {"a preferred version",
         JvmType::Default,
         {"1.5"},
         {"runtime: ranked 1.6 at B\\: not chosen: 1.5 matches preferred version 1.5",
          "runtime: ranked 1.5 at C\\: chosen",
          "runtime: ranked 1.8 at A\\: not chosen: not of the favoured source or provider"}},
    };
    for (const Case& c : cases) {
        RuntimeCriteria criteria;
        criteria.jvmType = c.type;
        criteria.preferredVersions = c.preferredVersions;
        std::vector<RuntimeCandidate> candidates{candidate("1.8", "A\\", false, true),
                                                 candidate("1.6", "B\\", true, false),
                                                 candidate("1.5", "C\\", true, true)};
        RecordingSink sink;
        chooseCandidate(criteria, CodePage::singleByte(), candidates);
        EXPECT_EQ(sink.lines, c.expected) << c.name;
    }
}

}  // namespace
