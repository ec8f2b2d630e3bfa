#pragma once
// How a start joins the single-instance channel: becomes its first
// instance, hands its arguments to the first one, or runs as a plain
// instance, through the races with other starts and with a first instance
// that is ending. The system operations are behind HandOverSystem.
#include <cstdint>
#include <string>
#include <vector>

#include "instance/channel.h"
#include "instance/single_instance.h"

// The names of the channel's kernel objects, shared with every build of the
// launcher, earlier ones included.
struct ChannelNames {
    explicit ChannelNames(const std::string& modulePath);
    std::string channel;      // the block and the registered message
    std::string lock;         // the hand-over mutex
    std::string copied;       // the listener's copy signal, also known to earlier builds
    std::string exactCopied;  // the same from first instances that set the copy flag
    // The exact list of the later start's thread `threadId`, named with the
    // key its hand-over carries.
    std::string wideRecord(std::uint32_t threadId, std::uint32_t key) const;
};

enum class BlockMapping { Created, Opened, Failed };
enum class FirstProcess { Ours, NotAlive, Other };
enum class CopyWake { Signalled, FirstEnded, TimedOut };

constexpr std::uint32_t kWaitForever = 0xFFFFFFFF;
// Generous: the listener copies as soon as the hand-over arrives. Past them
// a start goes on unguarded rather than hang.
constexpr std::uint32_t kHandOverLockLimit = 30000;
constexpr std::uint32_t kCopyLimit = 5000;
// A later start that finds first instances ending again and again gives up
// the channel rather than loop.
constexpr int kAttemptLimit = 8;
// Pauses (waitForListener) for a new first instance's listener, at most.
constexpr int kListenerWaitLimit = 3000;

// The system operations of one join; one Win32 implementation (which keeps
// what it opens in the InstanceChannel), a scripted fake in the tests.
// Waits are in milliseconds, kWaitForever for no bound.
class HandOverSystem {
public:
    virtual ~HandOverSystem() = default;

    // Owns the mutex `name` within `limit`, also when its last holder ended
    // without releasing it. False, owning nothing, when it cannot be had.
    virtual bool lock(const std::string& name, std::uint32_t limit) = 0;
    // Releases the mutex that lock() owned.
    virtual void unlock() = 0;
    // Creates the named block, or opens the one that exists, and maps
    // exactly its size; block() is valid until unmapBlock().
    virtual BlockMapping mapBlock(const std::string& name) = 0;
    virtual SingleInstanceBlock& block() = 0;
    virtual void unmapBlock() = 0;
    // Whether the process `processId` (not 0) is alive and runs this same
    // executable.
    virtual FirstProcess checkFirst(std::uint32_t processId) = 0;

    // The first instance: the start gate, the copy signals and the
    // registered message (`forwardMessage`, also set on failure) made; false
    // when any of them cannot be.
    virtual bool makeListenerObjects(const ChannelNames& names, std::uint32_t& forwardMessage) = 0;
    virtual std::uint32_t processId() = 0;
    // Starts the listener and answers once it takes messages (or has
    // ended); false when it cannot be started.
    virtual bool startListener(std::uint32_t& threadId) = 0;

    // A later instance. Opens the copy signal `name` when it exists and
    // clears it; until endHandOver().
    virtual bool openCopySignal(const std::string& name) = 0;
    // `argument` in the ANSI code page, every character that the code page
    // does not hold exactly (a look-alike included) as "?".
    virtual std::string toCodePage(const std::u16string& argument) = 0;
    virtual std::uint32_t threadId() = 0;
    // Writes `record` into a new mapping `name`; false when it cannot be
    // made or someone else made that name. Until endHandOver().
    virtual bool writeWideRecord(const std::string& name, const std::string& record) = 0;
    // A random, non-zero key that no other process can foresee; 0 when the
    // system gives none.
    virtual std::uint32_t recordKey() = 0;
    // Posts the hand-over to the listener, with the key of the record made
    // (0: none); false when it takes none.
    virtual bool postHandOver(std::uint32_t listenerThreadId, std::uint32_t message, std::uint32_t threadId,
                              std::uint32_t key) = 0;
    // Watches the process `processId` during the waits for the copy; until
    // endHandOver().
    virtual void watchFirst(std::uint32_t processId) = 0;
    // Waits for the opened copy signal or the watched process's end.
    virtual CopyWake waitForCopy(std::uint32_t limit) = 0;
    // Whether the first instance has set the copy flag of the record written.
    virtual bool recordCopied() = 0;
    // Closes what the hand-over opened: signal, record, watched process.
    virtual void endHandOver() = 0;

    // Waits, unbounded, until the process `processId` has ended.
    virtual void waitForEnd(std::uint32_t processId) = 0;
    // A short pause, ended early by the end of the process `processId`: it
    // holds the channel but does not listen yet.
    virtual void waitForListener(std::uint32_t processId) = 0;
};

// Joins the channel named by `names` (see openChannel, channel.h, for the
// results). Sets `channel.inUse` and `channel.first`; the handles are the
// system's to fill. `endedFirst`: a first instance that this start saw end
// before it delivered the arguments (0: none); its block may be taken over.
bool joinChannel(InstanceChannel& channel, const ChannelNames& names, const std::vector<std::u16string>& wideArguments,
                 HandOverSystem& system, std::uint32_t endedFirst = 0);
