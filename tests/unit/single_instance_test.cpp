#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "instance/single_instance.h"

namespace {

using Area = unsigned char[kArgumentAreaSize];
using Strings = std::vector<std::string>;
// A heap block of exactly the area's size, so that ASan sees a read past it.
struct HeapArea {
    Area bytes;
};

TEST(ChannelName, EveryBackslashByteBecomesAnUnderscoreAndNothingElseChanges) {
    EXPECT_EQ(channelName("C:\\Program Files\\Acme\\Run.exe"), "C:_Program Files_Acme_Run.exe");
    EXPECT_EQ(channelName("c:\\program files\\acme\\run.EXE"), "c:_program files_acme_run.EXE");
    // Byte by byte, also the second byte of a double-byte character (0x83 0x5C in code page 932).
    EXPECT_EQ(channelName("C:\\\x83\x5C\\a_b/c.exe"),
              "C:_\x83_"
              "_a_b/c.exe");
}

struct RoundTripCase {
    const char* name;
    Strings written;
    Strings read;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

class ArgumentArea : public testing::TestWithParam<RoundTripCase> {};

TEST_P(ArgumentArea, ReadsBackWhatWasWrittenByTheAreasRules) {
    Area area;
    std::memset(area, 0xAA, sizeof area);
    ASSERT_TRUE(writeArguments(GetParam().written, area));
    // The rest of the area is zero.
    std::size_t used = 0;
    for (const std::string& s : GetParam().written) used += s.size() + 1;
    EXPECT_TRUE(std::all_of(area + used, area + kArgumentAreaSize, [](unsigned char b) { return b == 0; }));
    EXPECT_EQ(readArguments(area), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentArea,
    testing::Values(RoundTripCase{"NoArgumentsReadAsOneEmptyString", {}, {""}},
                    RoundTripCase{"SeveralInOrder",
                                  {"-x", "two words", "caf\xE9", "\x83\x5C"},
                                  {"-x", "two words", "caf\xE9", "\x83\x5C"}},
                    RoundTripCase{"EmptyFirstThenNonEmpty", {"", "b"}, {"", "b"}},
                    RoundTripCase{"EmptyAfterAnotherEndsTheList", {"a", "", "c"}, {"a"}},
                    RoundTripCase{"OneEmptyArgument", {""}, {""}},
                    RoundTripCase{"ExactlyFullOneArgument", {std::string(1038, 'x')}, {std::string(1038, 'x')}},
                    RoundTripCase{"ExactlyFullManyArguments", Strings(519, "y"), Strings(519, "y")}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// s + n + 1 must not exceed 1040.
TEST(ArgumentArea, OneByteTooManyFailsAndLeavesTheAreaAlone) {
    const Strings tooLong[] = {
        {std::string(1039, 'x')}, {std::string(500, 'a'), std::string(538, 'b')}, Strings(520, "y"), Strings(1040, "")};
    for (const Strings& arguments : tooLong) {
        Area area;
        std::memset(area, 0x55, sizeof area);
        EXPECT_FALSE(writeArguments(arguments, area)) << arguments.size() << " arguments";
        EXPECT_TRUE(std::all_of(area, area + kArgumentAreaSize, [](unsigned char b) { return b == 0x55; }));
    }
    Area area;
    EXPECT_TRUE(writeArguments({std::string(500, 'a'), std::string(537, 'b')}, area));
}

// What another process may have left: the reader looks at positions 0 to
// 1038 only and drops an argument it has not seen the end of.
struct RawCase {
    const char* name;
    std::string bytes;  // the area starts with these, the rest is filled
    unsigned char fill;
    Strings read;
};

void PrintTo(const RawCase& c, std::ostream* out) { *out << c.name; }

class ArgumentAreaAsFound : public testing::TestWithParam<RawCase> {};

TEST_P(ArgumentAreaAsFound, IsReadWithinItsBounds) {
    auto area = std::make_unique<HeapArea>();
    std::memset(area->bytes, GetParam().fill, kArgumentAreaSize);
    std::memcpy(area->bytes, GetParam().bytes.data(), GetParam().bytes.size());
    EXPECT_EQ(readArguments(area->bytes), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArgumentAreaAsFound,
                         testing::Values(RawCase{"NoZeroAtAll", "", 'z', {}},
                                         RawCase{"ArgumentsThenNoEnd", std::string("ab\0cd\0", 6), 'z', {"ab", "cd"}},
                                         RawCase{"ZeroOnlyAtTheLastPosition", std::string(1039, 'q'), 0, {}},
                                         RawCase{"LastArgumentEndsAt1038",
                                                 std::string(1038, 'q') + std::string(1, '\0') + "r",
                                                 'r',
                                                 {std::string(1038, 'q')}},
                                         RawCase{"EndAtTheFirstTwoZeros", std::string("a\0\0b\0\0", 6), 'z', {"a"}}),
                         [](const testing::TestParamInfo<RawCase>& info) { return std::string(info.param.name); });

// Randomised, under ASan: the area is a heap block of exactly 1040 bytes,
// so a read past it fails the test. Whatever the bytes, the result is a
// list of non-empty-separated arguments found at the area's start; and
// every list that fits comes back as written (empty arguments only first).
TEST(ArgumentArea, RandomAreasAreReadWithinBoundsAndListsRoundTrip) {
    std::mt19937 random(20261218);
    for (int round = 0; round < 20000; ++round) {
        auto heap = std::make_unique<HeapArea>();
        Area& area = heap->bytes;
        // Mostly non-zero bytes with zeros sprinkled at a random density.
        unsigned zeroOneIn = 1 + random() % 300;
        for (unsigned char& b : area)
            b = random() % zeroOneIn == 0 ? 0 : static_cast<unsigned char>(1 + random() % 255);
        Strings found = readArguments(area);
        std::string joined;
        for (const std::string& s : found) {
            ASSERT_EQ(s.find('\0'), std::string::npos);
            joined += s;
            joined += '\0';
        }
        ASSERT_LE(joined.size(), kArgumentAreaSize - 1);
        ASSERT_EQ(std::memcmp(joined.data(), area, joined.size()), 0);
        for (std::size_t i = 1; i < found.size(); ++i) ASSERT_FALSE(found[i].empty());

        Strings list;
        std::size_t count = random() % 40;
        for (std::size_t i = 0; i < count; ++i) {
            std::string s(i == 0 ? random() % 3 : 1 + random() % 60, '\0');
            for (char& c : s) c = static_cast<char>(1 + random() % 255);
            list.push_back(s);
        }
        if (!writeArguments(list, area)) continue;
        ASSERT_EQ(readArguments(area), list.empty() ? Strings{""} : list);
    }
}

// The exact list beside the area: empty arguments and characters outside
// any code page survive; a record of another thread, cut short or claiming
// more units than it holds gives no list.
TEST(WideRecord, CarriesTheExactListAndRejectsWhatIsNotWhole) {
    using Wide = std::vector<std::u16string>;
    const Wide lists[] = {{},
                          {u""},
                          {u"--open", u"", u"C:\\doc.txt"},
                          {u"\u65E5\u672C.txt", u"a\uFF02 b", u""},
                          {u"\xD83D\xDE00", std::u16string(700, u'x')}};
    for (const Wide& list : lists) {
        std::string record = wideRecord(4242, list);
        const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
        ASSERT_EQ(record.size() % 2, 0u);
        EXPECT_EQ(record.substr(kWideRecordCopiedOffset, 4), std::string(4, '\0'));
        Wide read{u"stale"};
        ASSERT_TRUE(readWideRecord(bytes, record.size(), 4242, read)) << list.size();
        EXPECT_EQ(read, list);
        EXPECT_FALSE(readWideRecord(bytes, record.size(), 4243, read)) << "another thread's record";
        if (list.empty()) continue;
        EXPECT_FALSE(readWideRecord(bytes, record.size() - 2, 4242, read)) << "cut by one unit";
        std::string longer = record;
        longer[8] = static_cast<char>(longer[8] + 1);  // one unit more than the record holds
        EXPECT_FALSE(readWideRecord(reinterpret_cast<const unsigned char*>(longer.data()), longer.size(), 4242, read));
        std::string unended = record;
        unended[unended.size() - 2] = 'x';  // the last argument without its zero unit
        EXPECT_FALSE(
            readWideRecord(reinterpret_cast<const unsigned char*>(unended.data()), unended.size(), 4242, read));
    }
    Wide read;
    const unsigned char header[kWideRecordHeaderSize - 1] = {};
    EXPECT_FALSE(readWideRecord(header, sizeof header, 0, read)) << "shorter than the header";
}

// A record is read only as its writer made it: in a mapping of its own
// size (a page's rounding is zeros) and no longer than a command line can
// be. A huge region would otherwise be copied whole.
TEST(WideRecord, IsReadOnlyAtTheSizeACommandLineCanNeed) {
    using Wide = std::vector<std::u16string>;
    auto read = [](const std::string& bytes) {
        Wide list;
        return readWideRecord(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 7, list);
    };
    const std::string longest = wideRecord(7, {std::u16string(kWideRecordUnitLimit - 1, u'x')});
    ASSERT_EQ(longest.size(), kWideRecordSizeLimit);
    EXPECT_TRUE(read(longest + std::string(4096, '\0')));
    EXPECT_FALSE(read(wideRecord(7, {std::u16string(kWideRecordUnitLimit, u'x')})));
    const std::string small = wideRecord(7, {u"real-arg"});
    EXPECT_TRUE(read(small + std::string(100, '\0')));
    EXPECT_FALSE(read(small + "INJECTED" + std::string(92, '\0'))) << "bytes after the record";
}

}  // namespace
