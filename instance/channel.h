#pragma once
// The single-instance channel: a named shared-memory block through which
// later starts of the same executable hand their arguments to the first
// one, whose reply becomes their exit code. The functions are Win32 glue
// over the decisions of hand_over.h.
#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/handles.h"

// What a start holds of the channel. Everything stays empty (and `inUse`
// false) unless openChannel was called and kept the channel.
struct InstanceChannel {
    bool inUse = false;  // the channel is in use: this start is its first or a later instance
    bool first = false;  // with `inUse`: this process holds the channel and listens
    // A later start has handed its arguments over and only waits for the reply.
    bool laterInstance() const { return inUse && !first; }

    UniqueMappedView block;             // the view of the shared block (SingleInstanceBlock)
    UniqueKernelHandle mapping;         // the named shared memory behind it
    UniqueKernelHandle listenerThread;  // the first instance's listener
    UniqueKernelHandle startGate;       // later starts are delivered once main runs
    // The first instance's signal that the listener took a copy of the area.
    UniqueKernelHandle copiedEvent;
    // What forwarding workers hand secondaryMain to: set by openStartGate,
    // read only by workers that the gate has let through.
    JavaVM* vm = nullptr;
    std::string mainClass;  // internal form, "/" separators
    // Set by closeChannel alone: any process may post WM_QUIT to the
    // listener, which stops only for its own instance.
    volatile long stopping = 0;
};

// Joins the channel of the executable at `modulePath`; called only when the
// settings ask for a single instance. The first instance starts the
// listener; a later one hands `wideArguments` (what its `main` would get)
// over. False in a later instance when the arguments do not fit the area.
// A channel that cannot be joined safely leaves the process a plain
// instance (`inUse` off). `endedFirst`: the first instance that
// waitForReply saw end without the arguments (0: none).
bool openChannel(InstanceChannel& channel, const std::string& modulePath,
                 const std::vector<std::u16string>& wideArguments, std::uint32_t endedFirst = 0);

// In a later instance: true with the first instance's reply, or with its
// exit code when it ends after its VM took the arguments; 0 when its
// process cannot be opened. False when it ended before any of its VM's
// threads took them: `endedFirst` is then its process id, and the
// arguments are this start's to deliver.
bool waitForReply(InstanceChannel& channel, std::int32_t& reply, std::uint32_t& endedFirst);

// main is about to be called in the first instance: forwarding workers,
// held until now, call `mainClass`'s secondaryMain on `vm` from here on.
void openStartGate(InstanceChannel& channel, JavaVM* vm, const std::string& mainClass);

// In the first instance, before the program starts again as the process
// `successor` (created suspended): stops the listener and names that
// process in the block, which this process keeps mapped while it lives, so
// the successor becomes the first instance and starts in between wait for
// its listener.
void handChannelTo(InstanceChannel& channel, const std::string& modulePath, std::uint32_t successor);

// Stops the listener (first instance) and closes the block, then the start
// gate. Forwarding workers still running are not waited for.
void closeChannel(InstanceChannel& channel);
