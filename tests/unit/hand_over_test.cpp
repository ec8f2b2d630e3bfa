#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "instance/hand_over.h"
#include "unit/support/recording_sink.h"

namespace {

using Strings = std::vector<std::string>;
using WideStrings = std::vector<std::u16string>;

const std::string kChannel = "C:_app_run.exe";
const std::uint32_t kFirst = 7;          // the first instance the block names
const std::uint32_t kListener = 11;      // its listener
const std::uint32_t kMessage = 0xC0DE;   // its registered message
const std::uint32_t kSelf = 100;         // this start's process
const std::uint32_t kSelfThread = 300;   // this start's thread
const std::uint32_t kOwnListener = 200;  // the listener this start makes
const std::uint32_t kOwnMessage = 0xC0DF;
const std::uint32_t kKey = 4711;  // the record's random key

// What the system answers, call by call; a queue used up answers the usual.
struct Script {
    bool lockInTime = true;
    std::deque<BlockMapping> mappings;   // else Opened
    std::deque<std::uint32_t> firstIds;  // the header an opened block shows; else kFirst
    std::deque<FirstProcess> checks;     // else Ours
    std::deque<bool> listening;          // whether an opened block names a listener; else it does
    std::set<std::string> signals;       // the copy signals that exist, by suffix
    bool recordOurs = true;
    std::uint32_t key = kKey;  // 0: the system gives none
    std::deque<bool> posts;      // else taken
    std::deque<CopyWake> wakes;  // else Signalled
    std::deque<bool> flags;      // the copy flag when asked; else set
    bool objects = true;
    bool listener = true;
};

template <class T>
T next(std::deque<T>& queue, T usual) {
    if (queue.empty()) return usual;
    T value = queue.front();
    queue.pop_front();
    return value;
}

// Plays the system's part from a script and logs every call, names without
// the channel name in front.
class ScriptedSystem : public HandOverSystem {
public:
    explicit ScriptedSystem(Script script) : script_(std::move(script)) {}

    Strings calls;
    SingleInstanceBlock shared{};
    std::string recordName;
    std::string record;

    bool lock(const std::string& name, std::uint32_t limit) override {
        log("lock " + local(name) + " " + std::to_string(limit));
        return script_.lockInTime;
    }
    void unlock() override { log("unlock"); }
    BlockMapping mapBlock(const std::string& name) override {
        log("map " + local(name));
        BlockMapping mapping = next(script_.mappings, BlockMapping::Opened);
        if (mapping == BlockMapping::Opened) {
            std::uint32_t id = next(script_.firstIds, kFirst);
            shared.firstProcessId = id;
            shared.listenerThreadId = id != 0 && next(script_.listening, true) ? kListener : 0;
            shared.forwardMessage = id == 0 ? 0 : kMessage;
        }
        if (mapping == BlockMapping::Created) shared = SingleInstanceBlock{};
        mapped_ = mapping != BlockMapping::Failed;
        return mapping;
    }
    SingleInstanceBlock& block() override {
        EXPECT_TRUE(mapped_) << "the block is used while it is not mapped";
        return shared;
    }
    void unmapBlock() override {
        log("unmap");
        mapped_ = false;
    }
    FirstProcess checkFirst(std::uint32_t processId) override {
        log("check " + std::to_string(processId));
        return next(script_.checks, FirstProcess::Ours);
    }
    bool makeListenerObjects(const ChannelNames& names, std::uint32_t& forwardMessage) override {
        log("objects " + local(names.copied) + " " + local(names.exactCopied));
        forwardMessage = kOwnMessage;
        return script_.objects;
    }
    std::uint32_t processId() override { return kSelf; }
    bool startListener(std::uint32_t& threadId) override {
        // The header as later starts could read it while the listener starts.
        log("listen " + std::to_string(shared.firstProcessId) + "/" + std::to_string(shared.listenerThreadId));
        threadId = kOwnListener;
        return script_.listener;
    }
    bool openCopySignal(const std::string& name) override {
        log("signal " + local(name));
        return script_.signals.count(local(name)) != 0;
    }
    std::string toCodePage(const std::u16string& argument) override {
        std::string out;
        for (char16_t unit : argument) out += unit < 0x80 ? static_cast<char>(unit) : '?';
        return out;
    }
    std::uint32_t threadId() override { return kSelfThread; }
    bool writeWideRecord(const std::string& name, const std::string& bytes) override {
        log("record " + local(name));
        recordName = name;
        record = bytes;
        return script_.recordOurs;
    }
    std::uint32_t recordKey() override { return script_.key; }
    bool postHandOver(std::uint32_t listenerThreadId, std::uint32_t message, std::uint32_t threadId,
                      std::uint32_t key) override {
        log("post " + std::to_string(listenerThreadId) + " " + std::to_string(message) + " " +
            std::to_string(threadId) + " " + std::to_string(key));
        return next(script_.posts, true);
    }
    void watchFirst(std::uint32_t processId) override { log("watch " + std::to_string(processId)); }
    CopyWake waitForCopy(std::uint32_t limit) override {
        log(limit == kWaitForever ? "wait forever" : "wait " + std::to_string(limit));
        return next(script_.wakes, CopyWake::Signalled);
    }
    bool recordCopied() override {
        log("copied?");
        return next(script_.flags, true);
    }
    void endHandOver() override { log("end"); }
    void waitForEnd(std::uint32_t processId) override { log("wait-end " + std::to_string(processId)); }
    void waitForListener(std::uint32_t processId) override { log("wait-listener " + std::to_string(processId)); }

private:
    void log(const std::string& call) { calls.push_back(call); }
    static std::string local(const std::string& name) {
        return name.compare(0, kChannel.size(), kChannel) == 0 ? name.substr(kChannel.size()) : "?" + name;
    }

    Script script_;
    bool mapped_ = false;
};

struct Outcome {
    bool result;
    bool inUse;
    bool first;
};

Outcome join(ScriptedSystem& system, const WideStrings& arguments, InstanceChannel& channel,
             std::uint32_t endedFirst = 0) {
    ChannelNames names("C:\\app\\run.exe");
    bool result = joinChannel(channel, names, arguments, system, endedFirst);
    return {result, channel.inUse, channel.first};
}

// The calls of a later start that hands over to kFirst, from the lock to
// the post, with the copy signals it looks for.
// `key`: the one the post carries (0: the record was not made).
Strings handOverTo(std::uint32_t first, Strings signals, std::uint32_t key = kKey) {
    Strings calls = {"lock _upr_mtx 30000", "map ", "check " + std::to_string(first)};
    for (const std::string& signal : signals) calls.push_back("signal " + signal);
    calls.push_back("record _upr_wide_300_4711");
    calls.push_back("post 11 49374 300 " + std::to_string(key));
    return calls;
}

Strings operator+(Strings head, const Strings& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

const Strings kBecomesFirst = {"objects _upr_ack _upr_cpy", "listen 100/0", "unlock"};
const Strings kRetry = {"end", "unmap", "unlock", "wait-end 7", "lock _upr_mtx 30000", "map "};

struct JoinCase {
    const char* name;
    Script script;
    Strings calls;
    Outcome outcome;
    WideStrings arguments = {u"a.txt"};
};

void PrintTo(const JoinCase& c, std::ostream* out) { *out << c.name; }

class Join : public testing::TestWithParam<JoinCase> {};

TEST_P(Join, TakesTheScriptedWay) {
    const JoinCase& c = GetParam();
    ScriptedSystem system(c.script);
    InstanceChannel channel;
    Outcome outcome = join(system, c.arguments, channel);
    EXPECT_EQ(system.calls, c.calls);
    EXPECT_EQ(outcome.result, c.outcome.result);
    EXPECT_EQ(outcome.inUse, c.outcome.inUse);
    if (outcome.inUse) {
        EXPECT_EQ(outcome.first, c.outcome.first);
    }
}

Script with(void (*edit)(Script&)) {
    Script script;
    edit(script);
    return script;
}

const Outcome kFirstInstance{true, true, true};
const Outcome kLaterInstance{true, true, false};
const Outcome kPlain{true, false, false};

INSTANTIATE_TEST_SUITE_P(
    Cases, Join,
    testing::Values(
        JoinCase{"NewBlockMakesTheFirstInstance", with([](Script& s) { s.mappings = {BlockMapping::Created}; }),
                 Strings{"lock _upr_mtx 30000", "map "} + kBecomesFirst, kFirstInstance},
        JoinCase{"ExactCopyIsWaitedForWithoutBound", with([](Script& s) {
                     s.signals = {"_upr_cpy", "_upr_ack"};
                 }),
                 handOverTo(kFirst, {"_upr_cpy"}) + Strings{"watch 7", "wait forever", "copied?", "end", "unlock"},
                 kLaterInstance},
        // Anyone may signal the event: only the flag tells our copy.
        JoinCase{"SignalWithoutTheFlagWaitsOn", with([](Script& s) {
                     s.signals = {"_upr_cpy"};
                     s.flags = {false, false};
                 }),
                 handOverTo(kFirst, {"_upr_cpy"}) + Strings{"watch 7", "wait forever", "copied?", "wait forever",
                                                            "copied?", "wait forever", "copied?", "end", "unlock"},
                 kLaterInstance},
        JoinCase{"EarlierBuildsSignalIsWaitedForAWhile", with([](Script& s) {
                     s.signals = {"_upr_ack"};
                     s.wakes = {CopyWake::TimedOut};
                 }),
                 handOverTo(kFirst, {"_upr_cpy", "_upr_ack"}) + Strings{"watch 7", "wait 5000", "end", "unlock"},
                 kLaterInstance},
        JoinCase{"EarlierBuildsSignalIsTakenAsTheCopy", with([](Script& s) { s.signals = {"_upr_ack"}; }),
                 handOverTo(kFirst, {"_upr_cpy", "_upr_ack"}) + Strings{"watch 7", "wait 5000", "end", "unlock"},
                 kLaterInstance},
        // Without a record of its own the flag can never be set for it.
        JoinCase{"RecordNotOursWaitsForAWhile", with([](Script& s) {
                     s.signals = {"_upr_cpy"};
                     s.recordOurs = false;
                     s.wakes = {CopyWake::TimedOut};
                 }),
                 handOverTo(kFirst, {"_upr_cpy"}, 0) + Strings{"watch 7", "wait 5000", "end", "unlock"},
                 kLaterInstance},
        // Without a key no record is made: one of a name that can be
        // foreseen could have been made in advance by anyone.
        JoinCase{"NoKeyNoRecord", with([](Script& s) {
                     s.signals = {"_upr_cpy"};
                     s.key = 0;
                     s.wakes = {CopyWake::TimedOut};
                 }),
                 Strings{"lock _upr_mtx 30000", "map ", "check 7", "signal _upr_cpy", "post 11 49374 300 0", "watch 7",
                         "wait 5000", "end", "unlock"},
                 kLaterInstance},
        JoinCase{"NoCopySignalNoWait", Script{},
                 handOverTo(kFirst, {"_upr_cpy", "_upr_ack"}) + Strings{"end", "unlock"}, kLaterInstance},
        JoinCase{"LockHeldPastItsLimitGoesOnUnguarded", with([](Script& s) {
                     s.lockInTime = false;
                     s.signals = {"_upr_cpy"};
                 }),
                 handOverTo(kFirst, {"_upr_cpy"}) + Strings{"watch 7", "wait forever", "copied?", "end"},
                 kLaterInstance},
        JoinCase{"LockHeldPastItsLimitFirstInstance", with([](Script& s) {
                     s.lockInTime = false;
                     s.mappings = {BlockMapping::Created};
                 }),
                 Strings{"lock _upr_mtx 30000", "map ", "objects _upr_ack _upr_cpy", "listen 100/0"}, kFirstInstance},
        // The ended first's block is still held by starts waiting on it.
        JoinCase{"ListenerGoneRetriesAndTakesTheBlockOver", with([](Script& s) {
                     s.posts = {false};
                     s.checks = {FirstProcess::Ours, FirstProcess::NotAlive};
                 }),
                 handOverTo(kFirst, {"_upr_cpy", "_upr_ack"}) + kRetry + Strings{"check 7"} + kBecomesFirst,
                 kFirstInstance},
        JoinCase{"FirstEndsBeforeItCopiesRetries", with([](Script& s) {
                     s.signals = {"_upr_cpy"};
                     s.wakes = {CopyWake::FirstEnded};
                     s.checks = {FirstProcess::Ours, FirstProcess::NotAlive};
                 }),
                 handOverTo(kFirst, {"_upr_cpy"}) + Strings{"watch 7", "wait forever"} + kRetry + Strings{"check 7"} +
                     kBecomesFirst,
                 kFirstInstance},
        JoinCase{
            "EarlierBuildEndsBeforeItCopiesRetries", with([](Script& s) {
                s.signals = {"_upr_ack"};
                s.wakes = {CopyWake::FirstEnded};
                s.mappings = {BlockMapping::Opened, BlockMapping::Created};
            }),
            handOverTo(kFirst, {"_upr_cpy", "_upr_ack"}) + Strings{"watch 7", "wait 5000"} + kRetry + kBecomesFirst,
            kFirstInstance},
        JoinCase{"RetryHandsOverToANewFirst", with([](Script& s) {
                     s.posts = {false};
                     s.firstIds = {kFirst, 9};
                 }),
                 handOverTo(kFirst, {"_upr_cpy", "_upr_ack"}) + kRetry +
                     Strings{"check 9", "signal _upr_cpy", "signal _upr_ack", "record _upr_wide_300_4711",
                             "post 11 49374 300 4711", "end", "unlock"},
                 kLaterInstance},
        JoinCase{"RetryFindsAnEmptyHeader", with([](Script& s) {
                     s.posts = {false};
                     s.firstIds = {kFirst, 0};
                 }),
                 handOverTo(kFirst, {"_upr_cpy", "_upr_ack"}) + kRetry + Strings{"unmap", "unlock"}, kPlain},
        // A restarting first instance names its successor before it runs.
        JoinCase{"SuccessorNamedInTheBlockIsFirst", with([](Script& s) { s.firstIds = {kSelf}; }),
                 Strings{"lock _upr_mtx 30000", "map "} + kBecomesFirst, kFirstInstance},
        // Until the successor listens, later starts wait, uncounted, and
        // then hand over to it.
        JoinCase{"NoListenerYetWaitsAndHandsOver", with([](Script& s) {
                     s.listening = std::deque<bool>(kAttemptLimit + 2, false);
                 }),
                 [] {
                     Strings waits;
                     for (int i = 0; i < kAttemptLimit + 2; ++i)
                         waits = waits + Strings{"lock _upr_mtx 30000", "map ", "check 7", "unmap", "unlock",
                                                 "wait-listener 7"};
                     return waits + handOverTo(kFirst, {"_upr_cpy", "_upr_ack"}) + Strings{"end", "unlock"};
                 }(),
                 kLaterInstance},
        JoinCase{"HeldByAnotherProgram", with([](Script& s) { s.checks = {FirstProcess::Other}; }),
                 Strings{"lock _upr_mtx 30000", "map ", "check 7", "unmap", "unlock"}, kPlain},
        // Not waited for, so not taken over: whoever holds it is unknown.
        JoinCase{"NamesNoRunningProcess", with([](Script& s) { s.checks = {FirstProcess::NotAlive}; }),
                 Strings{"lock _upr_mtx 30000", "map ", "check 7", "unmap", "unlock"}, kPlain},
        JoinCase{"EmptyHeaderNamesNoProcess", with([](Script& s) { s.firstIds = {0}; }),
                 Strings{"lock _upr_mtx 30000", "map ", "unmap", "unlock"}, kPlain},
        JoinCase{"BlockCannotBeMapped", with([](Script& s) { s.mappings = {BlockMapping::Failed}; }),
                 Strings{"lock _upr_mtx 30000", "map ", "unmap", "unlock"}, kPlain},
        JoinCase{"ListenerObjectsCannotBeMade", with([](Script& s) {
                     s.mappings = {BlockMapping::Created};
                     s.objects = false;
                 }),
                 Strings{"lock _upr_mtx 30000", "map ", "objects _upr_ack _upr_cpy", "unmap", "unlock"}, kPlain},
        JoinCase{"ListenerCannotStart", with([](Script& s) {
                     s.mappings = {BlockMapping::Created};
                     s.listener = false;
                 }),
                 Strings{"lock _upr_mtx 30000", "map ", "objects _upr_ack _upr_cpy", "listen 100/0", "unmap", "unlock"},
                 kPlain},
        // One byte more than the area holds with the list's last zero byte.
        JoinCase{"ArgumentsThatDoNotFitFail", with([](Script& s) { s.signals = {"_upr_cpy"}; }),
                 Strings{"lock _upr_mtx 30000", "map ", "check 7", "signal _upr_cpy", "end", "unlock"},
                 Outcome{false, true, false}, WideStrings{std::u16string(kArgumentAreaSize - 2, u'x'), u""}},
        JoinCase{"ArgumentsThatJustFitGoOver", Script{},
                 handOverTo(kFirst, {"_upr_cpy", "_upr_ack"}) + Strings{"end", "unlock"}, kLaterInstance,
                 WideStrings{std::u16string(kArgumentAreaSize - 3, u'x'), u""}}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

TEST(JoinChannel, GivesUpWhenFirstInstancesKeepEnding) {
    ScriptedSystem system(with([](Script& s) { s.posts = std::deque<bool>(kAttemptLimit, false); }));
    InstanceChannel channel;
    RecordingSink sink;
    Outcome outcome = join(system, {u"a.txt"}, channel);
    EXPECT_TRUE(outcome.result);
    EXPECT_FALSE(outcome.inUse);
    int waits = 0;
    for (const std::string& call : system.calls) waits += call == "wait-end 7";
    EXPECT_EQ(waits, kAttemptLimit);
    ASSERT_GE(system.calls.size(), 2u);
    EXPECT_EQ(Strings(system.calls.end() - 2, system.calls.end()), (Strings{"wait-end 7", "unmap"}))
        << "after the last wait the channel is given up, without another try";
    EXPECT_EQ(sink.lines.back(), "single instance: off (first instances kept ending)");
}

// The block an ended first instance left is written anew, the listener's
// id last: until then a later start that reads it finds no listener.
TEST(JoinChannel, TakingOverRewritesTheHeader) {
    ScriptedSystem system(with([](Script& s) {
        s.posts = {false};
        s.checks = {FirstProcess::Ours, FirstProcess::NotAlive};
    }));
    InstanceChannel channel;
    join(system, {u"a.txt"}, channel);
    EXPECT_EQ(system.shared.firstProcessId, kSelf);
    EXPECT_EQ(system.shared.listenerThreadId, kOwnListener);
    EXPECT_EQ(system.shared.forwardMessage, kOwnMessage);
    EXPECT_NE(std::find(system.calls.begin(), system.calls.end(), "listen 100/0"), system.calls.end())
        << "the old listener's id stayed while the new one started";
}

// The area holds each argument in the code page ("?" for what it lacks),
// the record the exact list; both go to the listener the block names.
TEST(JoinChannel, HandsTheAreaAndTheExactListOver) {
    const WideStrings arguments = {u"two words", u"caf\u00E9", u"", u"\U0001F600"};
    ScriptedSystem system(Script{});
    std::memset(system.shared.argumentArea, 0xAA, kArgumentAreaSize);
    InstanceChannel channel;
    join(system, arguments, channel);
    unsigned char area[kArgumentAreaSize] = {};
    const char written[] = "two words\0caf?\0\0??";
    std::memcpy(area, written, sizeof written - 1);
    EXPECT_EQ(std::memcmp(system.shared.argumentArea, area, kArgumentAreaSize), 0);
    EXPECT_EQ(system.recordName, kChannel + "_upr_wide_300_4711");
    EXPECT_EQ(system.record, wideRecord(kSelfThread, arguments));
}

TEST(ChannelNames, AreTheChannelNameWithTheSharedSuffixes) {
    ChannelNames names("D:\\Tools\\x.exe");
    EXPECT_EQ(names.channel, "D:_Tools_x.exe");
    EXPECT_EQ(names.lock, "D:_Tools_x.exe_upr_mtx");
    EXPECT_EQ(names.copied, "D:_Tools_x.exe_upr_ack");
    EXPECT_EQ(names.exactCopied, "D:_Tools_x.exe_upr_cpy");
    EXPECT_EQ(names.wideRecord(4294967295u, 4294967295u), "D:_Tools_x.exe_upr_wide_4294967295_4294967295");
}

// A start whose arguments the first instance took but never delivered (it
// ended first) joins again as one that waited for an ending first: the
// block that waiting starts still hold is taken over, or handed to the new
// first instance that took it over already.
TEST(JoinChannel, AfterAnUndeliveredHandOverTheBlockIsTakenOver) {
    for (FirstProcess check : {FirstProcess::NotAlive, FirstProcess::Ours}) {
        Script script;
        script.checks = {check};
        ScriptedSystem system(script);
        InstanceChannel channel;
        Outcome outcome = join(system, {u"a.txt"}, channel, kFirst);
        EXPECT_TRUE(outcome.result && outcome.inUse);
        EXPECT_EQ(outcome.first, check == FirstProcess::NotAlive);
    }
}

}  // namespace
