#include "instance/hand_over.h"

#include "base/decimal_text.h"
#include "base/trace.h"

// A later instance writes the area and posts its hand-over only while it
// holds the lock, and keeps it until the listener has copied the area:
// starts that arrive together (several files opened at once) would
// otherwise overwrite each other's arguments. The first instance holds it
// while it sets the channel up, so no later start finds a header without a
// listener that can take messages.
//
// The copied signal is auto-reset and set after every copy of the area;
// later starts of earlier builds wait for it. First instances that read the
// exact list also set the exact one, and the record's copy flag: any
// process may signal either event, so a later start takes the copy from the
// flag alone; the event only wakes it.
ChannelNames::ChannelNames(const std::string& modulePath)
    : channel(channelName(modulePath)),
      lock(channel + "_upr_mtx"),
      copied(channel + "_upr_ack"),
      exactCopied(channel + "_upr_cpy") {}

std::string ChannelNames::wideRecord(std::uint32_t threadId, std::uint32_t key) const {
    return channel + "_upr_wide_" + decimalText(threadId) + "_" + decimalText(key);
}

namespace {

class HeldLock {
public:
    HeldLock(HandOverSystem& system, const std::string& name)
        : system_(system), held_(system.lock(name, kHandOverLockLimit)) {}
    ~HeldLock() {
        if (held_) system_.unlock();
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    HandOverSystem& system_;
    bool held_;
};

// Everything a hand-over opened is closed before the lock is released: a
// retry of the same thread makes a record of the same name again.
class HandOverScope {
public:
    explicit HandOverScope(HandOverSystem& system) : system_(system) {}
    ~HandOverScope() { system_.endHandOver(); }
    HandOverScope(const HandOverScope&) = delete;
    HandOverScope& operator=(const HandOverScope&) = delete;

private:
    HandOverSystem& system_;
};

// Later starts find no block: the next one becomes the first instance
// instead of handing its arguments to a process that takes none.
void runWithoutChannel(InstanceChannel& channel, HandOverSystem& system) {
    channel.inUse = false;
    system.unmapBlock();
}

void startListening(InstanceChannel& channel, const ChannelNames& names, HandOverSystem& system) {
    SingleInstanceBlock& shared = system.block();
    // Written again by a start that takes over the block of an ended first
    // instance; the listener's thread id last.
    shared.listenerThreadId = 0;
    std::uint32_t message = 0;
    const bool made = system.makeListenerObjects(names, message);
    shared.forwardMessage = message;
    if (!made) {
        if (tracing()) trace("single instance", "off (the channel's objects cannot be made)");
        runWithoutChannel(channel, system);
        return;
    }
    shared.firstProcessId = system.processId();
    std::uint32_t id = 0;
    if (!system.startListener(id)) {
        if (tracing()) trace("single instance", "off (the listener cannot be started)");
        runWithoutChannel(channel, system);
        return;
    }
    shared.listenerThreadId = id;
}

enum class HandOver { Delivered, TooLong, FirstEnding };

HandOver handOver(const ChannelNames& names, const std::vector<std::u16string>& wideArguments, HandOverSystem& system) {
    SingleInstanceBlock& shared = system.block();
    HandOverScope scope(system);
    // Opened and cleared before the area is written: a signal left by a
    // start that did not wait for it must not count as our copy.
    const bool exact = system.openCopySignal(names.exactCopied);
    const bool signalled = exact || system.openCopySignal(names.copied);
    // What `main` would get: the wide split, each argument in the code page
    // without look-alikes for first instances that read the area alone.
    std::vector<std::string> arguments;
    for (const std::u16string& argument : wideArguments) arguments.push_back(system.toCodePage(argument));
    if (!writeArguments(arguments, shared.argumentArea)) return HandOver::TooLong;
    const std::uint32_t self = system.threadId();
    // A record is read only under a name that no other process can make
    // first: one made in advance would otherwise be taken for ours.
    const std::uint32_t key = system.recordKey();
    const bool recorded = key && system.writeWideRecord(names.wideRecord(self, key), wideRecord(self, wideArguments));
    if (!system.postHandOver(shared.listenerThreadId, shared.forwardMessage, self, recorded ? key : 0)) {
        if (tracing()) trace("single instance", "the first instance's listener takes no hand-over: it is ending");
        return HandOver::FirstEnding;
    }
    // A first instance without the event takes no copy: nothing to wait for.
    if (!signalled) return HandOver::Delivered;
    system.watchFirst(shared.firstProcessId);
    // An earlier build signals only: its signal is taken, for a while.
    const bool flagged = exact && recorded;
    for (;;) {
        CopyWake woken = system.waitForCopy(flagged ? kWaitForever : kCopyLimit);
        if (woken == CopyWake::FirstEnded) {
            if (tracing()) trace("single instance", "the first instance ended before it took the arguments");
            return HandOver::FirstEnding;
        }
        if (woken != CopyWake::Signalled || !flagged || system.recordCopied()) return HandOver::Delivered;
    }
}

enum class Attempt { Done, Failed, Retry, Wait };

// One try at the channel. `endedFirst`: the first instance an earlier try
// found ending and waited for (0 on the first try); its block may be taken
// over. On Retry, `ending` is the process to wait for.
Attempt tryChannel(InstanceChannel& channel, const ChannelNames& names,
                   const std::vector<std::u16string>& wideArguments, HandOverSystem& system, std::uint32_t endedFirst,
                   std::uint32_t& ending) {
    HeldLock lock(system, names.lock);
    const BlockMapping mapped = system.mapBlock(names.channel);
    if (mapped == BlockMapping::Failed) {
        if (tracing()) trace("single instance", "off (the channel cannot be mapped)");
        runWithoutChannel(channel, system);
        return Attempt::Done;
    }
    channel.first = mapped == BlockMapping::Created;
    // A first instance that restarts its program names the new process
    // in the block before it starts it: that process is the first now.
    if (!channel.first && system.block().firstProcessId == system.processId()) channel.first = true;
    if (!channel.first) {
        const std::uint32_t firstId = system.block().firstProcessId;
        const FirstProcess check = firstId == 0 ? FirstProcess::NotAlive : system.checkFirst(firstId);
        if (check == FirstProcess::NotAlive && endedFirst != 0 && firstId != 0) {
            // The first instance this start waited for is gone, but waiting
            // starts still hold its block: this start is the first now.
            channel.first = true;
        } else if (check != FirstProcess::Ours) {
            if (tracing()) {
                trace(
                    "single instance",
                    check == FirstProcess::NotAlive
                        ? std::string("off (the channel names no running process: ") + traceNumber(firstId) + ")"
                        : std::string("off (the channel's process ") + traceNumber(firstId) + " runs another program)");
            }
            runWithoutChannel(channel, system);
            return Attempt::Done;
        }
    }
    if (tracing()) {
        trace("single instance",
              {channel.first ? "first instance, channel " : "later instance, channel ", names.channel});
    }
    if (channel.first) {
        startListening(channel, names, system);
        return Attempt::Done;
    }
    // Handed on by a restart, the channel waits for its new first
    // instance's listener; this start waits with it, and its arguments go
    // to that instance.
    if (system.block().listenerThreadId == 0) {
        ending = system.block().firstProcessId;
        system.unmapBlock();
        return Attempt::Wait;
    }
    switch (handOver(names, wideArguments, system)) {
        case HandOver::Delivered:
            return Attempt::Done;
        case HandOver::TooLong:
            if (tracing()) trace("single instance", "the arguments do not fit the channel's area");
            return Attempt::Failed;
        case HandOver::FirstEnding:
            break;
    }
    ending = system.block().firstProcessId;
    system.unmapBlock();
    return Attempt::Retry;
}

}  // namespace

bool joinChannel(InstanceChannel& channel, const ChannelNames& names, const std::vector<std::u16string>& wideArguments,
                 HandOverSystem& system, std::uint32_t endedFirst) {
    channel.inUse = true;
    int listenerWaits = 0;
    for (int attempt = 0; attempt < kAttemptLimit; ++attempt) {
        std::uint32_t ending = 0;
        const Attempt result = tryChannel(channel, names, wideArguments, system, endedFirst, ending);
        if (result == Attempt::Wait) {
            if (++listenerWaits == kListenerWaitLimit) break;
            // Not counted: the first instance is alive and about to listen.
            system.waitForListener(ending);
            --attempt;
            continue;
        }
        if (result != Attempt::Retry) return result == Attempt::Done;
        // Its arguments are not lost: this start waits until the ending
        // first instance is gone and tries again, to be the first itself.
        system.waitForEnd(ending);
        if (tracing())
            trace("single instance", {"the first instance ", traceNumber(ending), " has ended; trying again"});
        endedFirst = ending;
    }
    if (tracing()) trace("single instance", "off (first instances kept ending)");
    runWithoutChannel(channel, system);
    return true;
}
