#pragma once
// The single-instance channel: a named shared-memory block through which
// later starts of the same executable hand their arguments to the first
// one, whose reply becomes their exit code. Win32 glue.
#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/handles.h"

struct InstanceChannel {
    bool active = false;            // the channel is in use
    bool isFirst = false;           // this process created the channel and listens
    UniqueMappedView block;         // the view of the shared argument area
    UniqueKernelHandle mapping;     // the named shared memory behind it
    UniqueKernelHandle listenerThread;  // the first instance's listener
    UniqueKernelHandle startEvent;  // the start gate: later starts hand over once main runs
    // The first instance's signal that the listener took a copy of the area.
    UniqueKernelHandle handOverEvent;
    // What the forwarding workers call into, set before the gate opens.
    JavaVM* javaVm = nullptr;
    std::string mainClass;

    bool laterInstance() const { return active && !isFirst; }
};

// Opens the channel of the exe at `modulePath`; the caller has found the
// mode turned on. The first instance starts the listener; a later one
// forwards `wideArguments`. False in a later instance when its arguments do
// not fit or cannot be handed over. A channel that cannot be set up leaves
// the process a plain instance (`active` off).
bool openChannel(InstanceChannel& channel, const std::string& modulePath,
                 const std::vector<std::u16string>& wideArguments);

// In a later instance: the first instance's reply, or its exit code when it
// ends first; 0 when its process cannot be opened.
std::int32_t waitForReply(InstanceChannel& channel);

// In the first instance, once main is about to be called: forwarding
// workers deliver from now on, to `mainClass` of `vm`.
void openStartGate(InstanceChannel& channel, JavaVM* vm, const std::string& mainClass);

// Stops the listener (first instance), closes the block and the start gate.
// Forwarding workers still running are not waited for.
void closeChannel(InstanceChannel& channel);
