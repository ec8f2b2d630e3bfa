#include "instance/channel.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string>

#include "instance/forwarding.h"
#include "instance/single_instance.h"
#include "base/trace.h"
#include "base/win32/system_library.h"

namespace {

// A later instance writes the area and posts its hand-over only while it
// holds this mutex, and keeps it until the listener has copied the area:
// starts that arrive together (several files opened at once) would
// otherwise overwrite each other's arguments. The first instance holds it
// while it sets the channel up, so no later start finds a header without a
// listener that can take messages.
const char kHandOverLockSuffix[] = "_upr_mtx";
// Auto-reset: the listener signals it after every copy of the area; later
// starts of earlier builds wait for it.
const char kCopiedSuffix[] = "_upr_ack";
// The same signal from a first instance that reads the exact list and sets
// its copy flag. Any process may signal either event, so a later start
// takes the copy from the flag alone; the event only wakes it.
const char kExactCopiedSuffix[] = "_upr_cpy";
const char kWideRecordSuffix[] = "_upr_wide_";
// Generous: the listener copies as soon as the message arrives. Past them
// a start goes on unguarded rather than hang.
const DWORD kLockLimit = 30000;
const DWORD kCopyLimit = 5000;
// A later start that finds first instances ending again and again gives up
// the channel rather than loop.
const int kAttemptLimit = 8;

SingleInstanceBlock& block(const InstanceChannel& channel) {
    return *static_cast<SingleInstanceBlock*>(channel.block.get());
}

// The names of the channel's objects: the channel name with a suffix.
class ObjectNames {
public:
    // The module path is shorter than MAX_PATH (getModulePath), so every
    // name fits; a longer one would be cut, never overrun.
    explicit ObjectNames(const std::string& modulePath) {
        std::string channel = channelName(modulePath);
        length_ = channel.size() < MAX_PATH ? channel.size() : MAX_PATH - 1;
        std::memcpy(name_, channel.data(), length_);
        name_[length_] = '\0';
    }
    const char* with(const char* suffix) {
        lstrcpynA(name_ + length_, suffix, sizeof name_ - length_);
        return name_;
    }
    // The later start's exact list: one mapping per sending thread.
    const char* wideRecord(DWORD threadId) {
        // Formatted here: the system's formatter lives in a DLL that the
        // start does not load up front.
        std::string suffix = std::string(kWideRecordSuffix) + std::to_string(threadId);
        return with(suffix.c_str());
    }

private:
    char name_[MAX_PATH + 32];
    std::size_t length_;
};

// The hand-over lock, held by this thread while the object lives; no
// handle at all when the lock cannot be had in time.
class HandOverLock {
public:
    explicit HandOverLock(const char* name) : mutex_(CreateMutexA(nullptr, FALSE, name)) {
        // An abandoned mutex (its holder ended) is owned all the same.
        DWORD result = mutex_ ? WaitForSingleObject(mutex_.get(), kLockLimit) : WAIT_FAILED;
        if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) mutex_.reset();
    }
    // Released here; the member closes the handle afterwards.
    ~HandOverLock() {
        if (mutex_) ReleaseMutex(mutex_.get());
    }
    HandOverLock(const HandOverLock&) = delete;
    HandOverLock& operator=(const HandOverLock&) = delete;

private:
    UniqueKernelHandle mutex_;
};

// What the listener hands a worker, which frees it: the arguments are
// copied when the hand-over arrives, so each worker delivers its own
// start's arguments however late the start gate opens.
struct ForwardRecord {
    DWORD laterThreadId;
    InstanceChannel* channel;
    unsigned char area[kArgumentAreaSize];
    bool exact;  // `wide` holds the later start's exact list
    std::vector<std::u16string> wide;
};

class MessageReply : public ForwardReply {
public:
    MessageReply(DWORD thread, UINT message) : thread_(thread), message_(message) {}
    void send(std::int32_t value) override {
        PostThreadMessageA(thread_, message_, static_cast<WPARAM>(static_cast<DWORD>(value)), 0);
    }

private:
    DWORD thread_;
    UINT message_;
};

DWORD WINAPI deliverForwardedArguments(LPVOID parameter) {
    ForwardRecord* record = static_cast<ForwardRecord*>(parameter);
    InstanceChannel& channel = *record->channel;
    WaitForSingleObject(channel.startEvent.get(), INFINITE);
    JavaVM* vm = channel.javaVm;
    JNIEnv* env = nullptr;
    if (vm && vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) {
        MessageReply reply(record->laterThreadId, block(channel).forwardMessage);
        if (record->exact) {
            if (tracing())
                trace("single instance", {"calling secondaryMain with the exact list of ",
                                          traceNumber(record->wide.size()), " arguments"});
            callSecondaryMain(env, channel.mainClass, record->wide, reply);
        } else {
            std::vector<std::string> arguments = readArguments(record->area);
            if (tracing()) trace("single instance", {"calling secondaryMain with ", traceList(arguments)});
            callSecondaryMain(env, systemTextDecoder(), channel.mainClass, arguments, reply);
        }
        vm->DetachCurrentThread();
    }
    delete record;
    return 0;
}

// Takes the later start's exact list, when it wrote one, and sets its copy
// flag. The record is read once into memory of our own: its writer could
// change it while it is parsed.
bool takeWideRecord(ObjectNames& names, DWORD laterThreadId, std::vector<std::u16string>& list) {
    UniqueKernelHandle mapping(OpenFileMappingA(FILE_MAP_WRITE, FALSE, names.wideRecord(laterThreadId)));
    if (!mapping) return false;
    UniqueMappedView view(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0));
    MEMORY_BASIC_INFORMATION region;
    if (!view || VirtualQuery(view.get(), &region, sizeof region) != sizeof region) return false;
    std::string bytes(static_cast<const char*>(view.get()), region.RegionSize);
    if (!readWideRecord(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), laterThreadId, list))
        return false;
    InterlockedExchange(reinterpret_cast<volatile LONG*>(static_cast<char*>(view.get()) + kWideRecordCopiedOffset), 1);
    return true;
}

struct ListenerStart {
    InstanceChannel* channel;
    std::string modulePath;
    HANDLE ready;  // private, owned by the starting thread: no other process can fake it
    UniqueKernelHandle exactCopied;
};

DWORD WINAPI listenerThreadMain(LPVOID parameter) {
    ListenerStart& start = *static_cast<ListenerStart*>(parameter);
    InstanceChannel& channel = *start.channel;
    ObjectNames names(start.modulePath);
    const SingleInstanceBlock& shared = block(channel);
    MSG message;
    // A thread has a queue from its first message call on; only then can
    // later instances post to it.
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(start.ready);
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message != shared.forwardMessage) continue;
        ForwardRecord* record = new (std::nothrow) ForwardRecord;
        if (record) {
            record->laterThreadId = static_cast<DWORD>(message.wParam);
            record->channel = &channel;
            std::memcpy(record->area, shared.argumentArea, kArgumentAreaSize);
            record->exact = takeWideRecord(names, record->laterThreadId, record->wide);
        }
        // Later starts of earlier builds wait for this signal alone.
        SetEvent(channel.handOverEvent.get());
        SetEvent(start.exactCopied.get());
        if (!record) continue;
        HANDLE worker = CreateThread(nullptr, 0, deliverForwardedArguments, record, 0, nullptr);
        if (worker)
            CloseHandle(worker);
        else
            delete record;
    }
    delete &start;
    return 0;
}

// Later starts find no block: the next one becomes the first instance
// instead of handing its arguments to a process that takes none.
void runWithoutChannel(InstanceChannel& channel) {
    channel.active = false;
    channel.block.reset();
    channel.mapping.reset();
}

void startListening(InstanceChannel& channel, ObjectNames& names, const std::string& modulePath) {
    SingleInstanceBlock& shared = block(channel);
    // Written again by a start that takes over the block of an ended first
    // instance; under the hand-over lock, the listener's thread id last.
    shared.listenerThreadId = 0;
    // Unnamed: a gate that another process could open would send workers
    // to a VM that does not exist yet. Manual reset: once open, it stays
    // open for every later worker.
    channel.startEvent.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    channel.handOverEvent.reset(CreateEventA(nullptr, FALSE, FALSE, names.with(kCopiedSuffix)));
    shared.forwardMessage = RegisterWindowMessageA(names.with(""));
    UniqueKernelHandle ready(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ListenerStart* start = new (std::nothrow)
        ListenerStart{&channel, modulePath, ready.get(),
                      UniqueKernelHandle(CreateEventA(nullptr, FALSE, FALSE, names.with(kExactCopiedSuffix)))};
    if (!channel.startEvent || !channel.handOverEvent || shared.forwardMessage == 0 || !start || !ready ||
        !start->exactCopied) {
        delete start;
        if (tracing()) trace("single instance", "off (the channel's objects cannot be made)");
        runWithoutChannel(channel);
        return;
    }
    shared.firstProcessId = GetCurrentProcessId();
    DWORD id = 0;
    channel.listenerThread.reset(CreateThread(nullptr, 0, listenerThreadMain, start, 0, &id));
    if (!channel.listenerThread) {
        delete start;
        if (tracing()) trace("single instance", "off (the listener cannot be started)");
        runWithoutChannel(channel);
        return;
    }
    // The listener signals `ready` once and never touches it again.
    HANDLE waits[] = {ready.get(), channel.listenerThread.get()};
    WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    shared.listenerThreadId = id;
}

// The full path of the program that `process` runs, as the system reports
// it for every process alike; empty when it cannot be asked.
using QueryImageNameFunction = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);

std::wstring imagePathOf(HANDLE process) {
    static const auto query =
        procAddress<QueryImageNameFunction>(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameW");
    if (!query) return std::wstring();
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    if (!query(process, 0, &path[0], &length)) return std::wstring();
    path.resize(length);
    return path;
}

HANDLE openForQuery(DWORD processId) {
    const DWORD limited = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION, also for elevated processes
    HANDLE process = OpenProcess(SYNCHRONIZE | limited, FALSE, processId);
    return process ? process : OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId);
}

enum class FirstCheck { Ours, NotAlive, Other };

// Whether the process the block names is alive and runs this same program.
// Both paths come from the same call, so they have the same form; case
// does not tell files apart.
FirstCheck checkFirstInstance(DWORD processId, std::wstring& otherPath) {
    if (processId == 0) return FirstCheck::NotAlive;
    UniqueKernelHandle process(openForQuery(processId));
    if (!process || WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) return FirstCheck::NotAlive;
    otherPath = imagePathOf(process.get());
    std::wstring ownPath = imagePathOf(GetCurrentProcess());
    // A system that cannot say (before Vista) keeps the old trust.
    if (ownPath.empty() && otherPath.empty()) return FirstCheck::Ours;
    return !ownPath.empty() && lstrcmpiW(ownPath.c_str(), otherPath.c_str()) == 0 ? FirstCheck::Ours
                                                                                  : FirstCheck::Other;
}

// The character of the ANSI code page that stands for exactly this code
// point, or "?": a look-alike (a full-width quote become a quote) would
// change where the first instance's arguments begin and end.
std::string ansiWithoutLookAlikes(const std::u16string& text) {
    const bool utf8 = GetACP() == CP_UTF8;  // takes neither flag nor default character
    std::string out;
    const WCHAR* units = reinterpret_cast<const WCHAR*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        int count = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                            text[i + 1] < 0xE000
                        ? 2
                        : 1;
        char bytes[8];
        BOOL usedDefault = FALSE;
        int length = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, units + i, count, bytes, sizeof bytes,
                                         utf8 ? nullptr : "?", utf8 ? nullptr : &usedDefault);
        WCHAR back[4];
        int backLength =
            length > 0 && !usedDefault ? MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, length, back, 4) : 0;
        // Only what converts back to the same code units is the character itself.
        if (backLength == count && std::memcmp(back, units + i, count * sizeof(WCHAR)) == 0)
            out.append(bytes, static_cast<std::size_t>(length));
        else
            out += '?';
        i += static_cast<std::size_t>(count);
    }
    return out;
}

enum class HandOver { Delivered, TooLong, FirstEnding };

bool copyFlagSet(const UniqueMappedView& record) {
    return record &&
           InterlockedCompareExchange(
               reinterpret_cast<volatile LONG*>(static_cast<char*>(record.get()) + kWideRecordCopiedOffset), 0, 0) != 0;
}

HandOver handOver(InstanceChannel& channel, ObjectNames& names, const std::vector<std::u16string>& wideArguments) {
    SingleInstanceBlock& shared = block(channel);
    const DWORD access = SYNCHRONIZE | EVENT_MODIFY_STATE;
    UniqueKernelHandle exactCopied(OpenEventA(access, FALSE, names.with(kExactCopiedSuffix)));
    UniqueKernelHandle copied(exactCopied ? nullptr : OpenEventA(access, FALSE, names.with(kCopiedSuffix)));
    // A signal left by a start that did not wait for it must not count as our copy.
    HANDLE signal = exactCopied ? exactCopied.get() : copied.get();
    if (signal) ResetEvent(signal);
    // What `main` would get: the wide split, each argument in the code page
    // without look-alikes for first instances that read the area alone.
    std::vector<std::string> arguments;
    for (const std::u16string& argument : wideArguments) arguments.push_back(ansiWithoutLookAlikes(argument));
    if (!writeArguments(arguments, shared.argumentArea)) return HandOver::TooLong;
    const DWORD self = GetCurrentThreadId();
    std::string record = wideRecord(self, wideArguments);
    SetLastError(ERROR_SUCCESS);
    UniqueKernelHandle wideMapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                      static_cast<DWORD>(record.size()), names.wideRecord(self)));
    // A record of that name made by someone else is not ours to trust.
    if (wideMapping && GetLastError() == ERROR_ALREADY_EXISTS) wideMapping.reset();
    UniqueMappedView wideView;
    if (wideMapping) wideView.reset(MapViewOfFile(wideMapping.get(), FILE_MAP_WRITE, 0, 0, record.size()));
    if (wideView) std::memcpy(wideView.get(), record.data(), record.size());
    MSG message;
    // The reply can be posted only to a thread that has a queue.
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    if (!PostThreadMessageA(shared.listenerThreadId, shared.forwardMessage, self, 0)) {
        if (tracing()) trace("single instance", "the first instance's listener takes no hand-over: it is ending");
        return HandOver::FirstEnding;
    }
    // A first instance without the event takes no copy: nothing to wait for.
    if (!signal) return HandOver::Delivered;
    UniqueKernelHandle first(OpenProcess(SYNCHRONIZE, FALSE, shared.firstProcessId));
    HANDLE events[] = {signal, first.get()};
    // An earlier build signals only: its signal is taken, for a while.
    const bool flagged = exactCopied && wideView;
    for (;;) {
        DWORD woken = WaitForMultipleObjects(first ? 2 : 1, events, FALSE, flagged ? INFINITE : kCopyLimit);
        if (woken == WAIT_OBJECT_0 + 1) {
            if (tracing()) trace("single instance", "the first instance ended before it took the arguments");
            return HandOver::FirstEnding;
        }
        if (woken != WAIT_OBJECT_0 || !flagged || copyFlagSet(wideView)) return HandOver::Delivered;
    }
}

enum class Attempt { Done, Failed, Retry };

// One try at the channel. `endedFirst`: the first instance an earlier try
// found ending and waited for (0 on the first try); its block may be taken
// over. On Retry, `ending` is the process to wait for.
Attempt tryChannel(InstanceChannel& channel, ObjectNames& names, const std::string& modulePath,
                   const std::vector<std::u16string>& wideArguments, DWORD endedFirst, DWORD& ending) {
    HandOverLock lock(names.with(kHandOverLockSuffix));
    SetLastError(ERROR_SUCCESS);
    channel.mapping.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                      sizeof(SingleInstanceBlock), names.with("")));
    // Opening an object that exists already reports an error.
    channel.isFirst = GetLastError() == ERROR_SUCCESS;
    // The block's size exactly: an object of that name that is smaller
    // cannot be mapped, so nothing is read or written past its end.
    if (channel.mapping)
        channel.block.reset(
            MapViewOfFile(channel.mapping.get(), FILE_MAP_WRITE, 0, 0, sizeof(SingleInstanceBlock)));
    if (!channel.block) {
        if (tracing()) trace("single instance", "off (the channel cannot be mapped)");
        runWithoutChannel(channel);
        return Attempt::Done;
    }
    if (!channel.isFirst) {
        const SingleInstanceBlock& shared = block(channel);
        const DWORD firstId = shared.firstProcessId;
        std::wstring otherPath;
        FirstCheck check = checkFirstInstance(firstId, otherPath);
        if (check == FirstCheck::NotAlive && endedFirst != 0 && firstId != 0) {
            // The first instance this start waited for is gone, but waiting
            // starts still hold its block: this start is the first now.
            channel.isFirst = true;
        } else if (check != FirstCheck::Ours) {
            if (tracing()) {
                trace(
                    "single instance",
                    check == FirstCheck::NotAlive
                        ? std::string("off (the channel names no running process: ") + traceNumber(firstId) + ")"
                        : std::string("off (the channel's process ") + traceNumber(firstId) + " runs another program)");
            }
            runWithoutChannel(channel);
            return Attempt::Done;
        }
    }
    if (tracing()) {
        trace("single instance",
              {channel.isFirst ? "first instance, channel " : "later instance, channel ", names.with("")});
    }
    if (channel.isFirst) {
        startListening(channel, names, modulePath);
        return Attempt::Done;
    }
    switch (handOver(channel, names, wideArguments)) {
        case HandOver::Delivered:
            return Attempt::Done;
        case HandOver::TooLong:
            if (tracing()) trace("single instance", "the arguments do not fit the channel's area");
            return Attempt::Failed;
        case HandOver::FirstEnding:
            break;
    }
    ending = block(channel).firstProcessId;
    channel.block.reset();
    channel.mapping.reset();
    return Attempt::Retry;
}

}  // namespace

bool openChannel(InstanceChannel& channel, const std::string& modulePath,
                 const std::vector<std::u16string>& wideArguments) {
    channel.active = true;
    ObjectNames names(modulePath);
    DWORD endedFirst = 0;
    for (int attempt = 0; attempt < kAttemptLimit; ++attempt) {
        DWORD ending = 0;
        Attempt result = tryChannel(channel, names, modulePath, wideArguments, endedFirst, ending);
        if (result != Attempt::Retry) return result == Attempt::Done;
        // Its arguments are not lost: this start waits until the ending
        // first instance is gone and tries again, to be the first itself.
        UniqueKernelHandle first(OpenProcess(SYNCHRONIZE, FALSE, ending));
        if (first) WaitForSingleObject(first.get(), INFINITE);
        if (tracing())
            trace("single instance", {"the first instance ", traceNumber(ending), " has ended; trying again"});
        endedFirst = ending;
    }
    if (tracing()) trace("single instance", "off (first instances kept ending)");
    runWithoutChannel(channel);
    return true;
}

std::int32_t waitForReply(InstanceChannel& channel) {
    const SingleInstanceBlock& shared = block(channel);
    const UINT reply = shared.forwardMessage;
    UniqueKernelHandle first(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, shared.firstProcessId));
    if (!first) return 0;
    // The end is taken from the process itself, not from an exit status of
    // 259 (STILL_ACTIVE), which an application may also end with. Each pause
    // of at most 100 ms ends as soon as a message arrives or the first
    // instance ends, so the reply is not left waiting in the queue.
    HANDLE process = first.get();
    bool ended = false;
    for (;;) {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) && message.message == reply)
            return static_cast<std::int32_t>(message.wParam);
        if (ended) {
            DWORD status = 0;
            return GetExitCodeProcess(first.get(), &status) ? static_cast<std::int32_t>(status) : -1;
        }
        DWORD woken = MsgWaitForMultipleObjects(1, &process, FALSE, 100, QS_POSTMESSAGE);
        ended = woken == WAIT_OBJECT_0 || woken == WAIT_FAILED;
    }
}

void openStartGate(InstanceChannel& channel, JavaVM* vm, const std::string& mainClass) {
    if (!channel.startEvent) return;
    channel.javaVm = vm;
    channel.mainClass = mainClass;
    SetEvent(channel.startEvent.get());
}

void closeChannel(InstanceChannel& channel) {
    if (channel.isFirst && channel.listenerThread) {
        if (PostThreadMessageA(block(channel).listenerThreadId, WM_QUIT, 0, 0))
            WaitForSingleObject(channel.listenerThread.get(), INFINITE);
    }
    channel.block.reset();
    channel.mapping.reset();
    channel.startEvent.reset();
}
