#include "instance/channel.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string>

#include "base/trace.h"
#include "base/win32/system_library.h"
#include "instance/forwarding.h"
#include "instance/hand_over.h"
#include "instance/single_instance.h"

static_assert(kWaitForever == INFINITE, "the unbounded wait is the system's");

// Posted to the later start once a thread of the first instance's VM holds
// its arguments: from then on they are the application's, whether or not
// it answers. Later starts of earlier builds drop it.
constexpr UINT kTakenMessage = WM_APP + 0x4B;

namespace {

SingleInstanceBlock& block(const InstanceChannel& channel) {
    return *static_cast<SingleInstanceBlock*>(channel.block.get());
}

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
    WaitForSingleObject(channel.startGate.get(), INFINITE);
    JavaVM* vm = channel.vm;
    JNIEnv* env = nullptr;
    if (vm && vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) {
        PostThreadMessageA(record->laterThreadId, kTakenMessage, 0, 0);
        MessageReply reply(record->laterThreadId, block(channel).forwardMessage);
        // Without arguments the area's reading, one empty string, is what
        // secondaryMain gets: applications read args[0].
        if (record->exact && !record->wide.empty()) {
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
bool takeWideRecord(const ChannelNames& names, DWORD laterThreadId, DWORD key, std::vector<std::u16string>& list) {
    if (!key) return false;
    UniqueKernelHandle mapping(OpenFileMappingA(FILE_MAP_WRITE, FALSE, names.wideRecord(laterThreadId, key).c_str()));
    if (!mapping) return false;
    UniqueMappedView view(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0));
    MEMORY_BASIC_INFORMATION region;
    if (!view || VirtualQuery(view.get(), &region, sizeof region) != sizeof region) return false;
    // Mapped, not copied, until its size is known: a record larger than any
    // command line needs is none.
    if (region.RegionSize >= kWideRecordSizeLimit + 4096) return false;
    std::string bytes(static_cast<const char*>(view.get()), region.RegionSize);
    if (!readWideRecord(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), laterThreadId, list))
        return false;
    InterlockedExchange(reinterpret_cast<volatile LONG*>(static_cast<char*>(view.get()) + kWideRecordCopiedOffset), 1);
    return true;
}

struct ListenerStart {
    InstanceChannel* channel;
    ChannelNames names;
    HANDLE ready;  // private, owned by the starting thread: no other process can fake it
    UniqueKernelHandle exactCopied;
};

DWORD WINAPI listenerThreadMain(LPVOID parameter) {
    ListenerStart& start = *static_cast<ListenerStart*>(parameter);
    InstanceChannel& channel = *start.channel;
    const SingleInstanceBlock& shared = block(channel);
    MSG message;
    // A thread has a queue from its first message call on; only then can
    // later instances post to it.
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(start.ready);
    for (;;) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got < 0 || channel.stopping) break;
        if (!got || message.message != shared.forwardMessage) continue;
        ForwardRecord* record = new (std::nothrow) ForwardRecord;
        if (record) {
            record->laterThreadId = static_cast<DWORD>(message.wParam);
            record->channel = &channel;
            std::memcpy(record->area, shared.argumentArea, kArgumentAreaSize);
            record->exact =
                takeWideRecord(start.names, record->laterThreadId, static_cast<DWORD>(message.lParam), record->wide);
        }
        // Later starts of earlier builds wait for this signal alone.
        SetEvent(channel.copiedEvent.get());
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

// Creates or opens the mapping `name`; `error` is what the call left, which
// tells an object that existed already apart.
HANDLE createMapping(const std::string& name, DWORD size, DWORD& error) {
    SetLastError(ERROR_SUCCESS);
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name.c_str());
    error = GetLastError();
    return mapping;
}

// The system side of a join. What outlives the join (the block, the
// listener, the events of the first instance) goes into the channel.
class SystemHandOver : public HandOverSystem {
public:
    explicit SystemHandOver(InstanceChannel& channel) : channel_(channel) {}
    ~SystemHandOver() override { delete start_; }

    bool lock(const std::string& name, std::uint32_t limit) override {
        lock_.reset(CreateMutexA(nullptr, FALSE, name.c_str()));
        // An abandoned mutex (its holder ended) is owned all the same.
        DWORD result = lock_ ? WaitForSingleObject(lock_.get(), limit) : WAIT_FAILED;
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) return true;
        lock_.reset();
        return false;
    }
    void unlock() override {
        ReleaseMutex(lock_.get());
        lock_.reset();
    }
    BlockMapping mapBlock(const std::string& name) override {
        DWORD error = 0;
        channel_.mapping.reset(createMapping(name, sizeof(SingleInstanceBlock), error));
        // The block's size exactly: an object of that name that is smaller
        // cannot be mapped, so nothing is read or written past its end.
        if (channel_.mapping)
            channel_.block.reset(
                MapViewOfFile(channel_.mapping.get(), FILE_MAP_WRITE, 0, 0, sizeof(SingleInstanceBlock)));
        if (!channel_.block) return BlockMapping::Failed;
        // Opening an object that exists already reports an error.
        return error == ERROR_SUCCESS ? BlockMapping::Created : BlockMapping::Opened;
    }
    SingleInstanceBlock& block() override { return ::block(channel_); }
    void unmapBlock() override {
        channel_.block.reset();
        channel_.mapping.reset();
    }
    // Both paths come from the same call, so they have the same form; case
    // does not tell files apart.
    FirstProcess checkFirst(std::uint32_t processId) override {
        UniqueKernelHandle process(openForQuery(processId));
        if (!process || WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) return FirstProcess::NotAlive;
        std::wstring otherPath = imagePathOf(process.get());
        std::wstring ownPath = imagePathOf(GetCurrentProcess());
        // A system that cannot say (before Vista) keeps the old trust.
        if (ownPath.empty() && otherPath.empty()) return FirstProcess::Ours;
        return !ownPath.empty() && lstrcmpiW(ownPath.c_str(), otherPath.c_str()) == 0 ? FirstProcess::Ours
                                                                                      : FirstProcess::Other;
    }

    bool makeListenerObjects(const ChannelNames& names, std::uint32_t& forwardMessage) override {
        // Unnamed: a gate that another process could open would send
        // workers to a VM that does not exist yet. Manual reset: once open,
        // it stays open for every later worker.
        channel_.startGate.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        channel_.copiedEvent.reset(CreateEventA(nullptr, FALSE, FALSE, names.copied.c_str()));
        forwardMessage = RegisterWindowMessageA(names.channel.c_str());
        ready_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        start_ = new (std::nothrow)
            ListenerStart{&channel_, names, ready_.get(),
                          UniqueKernelHandle(CreateEventA(nullptr, FALSE, FALSE, names.exactCopied.c_str()))};
        if (channel_.startGate && channel_.copiedEvent && forwardMessage != 0 && start_ && ready_ &&
            start_->exactCopied)
            return true;
        delete start_;
        start_ = nullptr;
        return false;
    }
    std::uint32_t processId() override { return GetCurrentProcessId(); }
    bool startListener(std::uint32_t& threadId) override {
        DWORD id = 0;
        channel_.listenerThread.reset(CreateThread(nullptr, 0, listenerThreadMain, start_, 0, &id));
        if (!channel_.listenerThread) return false;
        start_ = nullptr;  // the listener's now
        // The listener signals `ready` once and never touches it again.
        HANDLE waits[] = {ready_.get(), channel_.listenerThread.get()};
        WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        threadId = id;
        return true;
    }

    bool openCopySignal(const std::string& name) override {
        signal_.reset(OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name.c_str()));
        if (!signal_) return false;
        ResetEvent(signal_.get());
        return true;
    }
    std::string toCodePage(const std::u16string& argument) override { return ansiWithoutLookAlikes(argument); }
    std::uint32_t threadId() override { return GetCurrentThreadId(); }
    bool writeWideRecord(const std::string& name, const std::string& record) override {
        DWORD error = 0;
        recordMapping_.reset(createMapping(name, static_cast<DWORD>(record.size()), error));
        // A record of that name made by someone else is not ours to trust.
        if (error == ERROR_ALREADY_EXISTS) recordMapping_.reset();
        if (recordMapping_) recordView_.reset(MapViewOfFile(recordMapping_.get(), FILE_MAP_WRITE, 0, 0, record.size()));
        if (!recordView_) return false;
        std::memcpy(recordView_.get(), record.data(), record.size());
        return true;
    }
    std::uint32_t recordKey() override {
        using Random = BOOLEAN(WINAPI*)(PVOID, ULONG);
        const auto random = procAddress<Random>(loadSystemLibrary("advapi32.dll"), "SystemFunction036");
        std::uint32_t key = 0;
        return random && random(&key, sizeof key) ? key : 0;
    }
    bool postHandOver(std::uint32_t listenerThreadId, std::uint32_t message, std::uint32_t threadId,
                      std::uint32_t key) override {
        MSG queue;
        // The reply can be posted only to a thread that has a queue.
        PeekMessageA(&queue, nullptr, 0, 0, PM_NOREMOVE);
        return PostThreadMessageA(listenerThreadId, message, threadId, static_cast<LPARAM>(key)) != 0;
    }
    void watchFirst(std::uint32_t processId) override { first_.reset(OpenProcess(SYNCHRONIZE, FALSE, processId)); }
    CopyWake waitForCopy(std::uint32_t limit) override {
        HANDLE events[] = {signal_.get(), first_.get()};
        DWORD woken = WaitForMultipleObjects(first_ ? 2 : 1, events, FALSE, limit);
        if (woken == WAIT_OBJECT_0 + 1) return CopyWake::FirstEnded;
        return woken == WAIT_OBJECT_0 ? CopyWake::Signalled : CopyWake::TimedOut;
    }
    bool recordCopied() override {
        return recordView_ &&
               InterlockedCompareExchange(
                   reinterpret_cast<volatile LONG*>(static_cast<char*>(recordView_.get()) + kWideRecordCopiedOffset), 0,
                   0) != 0;
    }
    void endHandOver() override {
        first_.reset();
        recordView_.reset();
        recordMapping_.reset();
        signal_.reset();
    }

    void waitForEnd(std::uint32_t processId) override {
        UniqueKernelHandle first(OpenProcess(SYNCHRONIZE, FALSE, processId));
        if (first) WaitForSingleObject(first.get(), INFINITE);
    }
    void waitForListener(std::uint32_t processId) override {
        UniqueKernelHandle first(OpenProcess(SYNCHRONIZE, FALSE, processId));
        if (first) WaitForSingleObject(first.get(), 20);
    }

private:
    InstanceChannel& channel_;
    UniqueKernelHandle lock_;
    UniqueKernelHandle ready_;
    ListenerStart* start_ = nullptr;  // until the listener takes it
    UniqueKernelHandle signal_;
    UniqueKernelHandle recordMapping_;
    UniqueMappedView recordView_;
    UniqueKernelHandle first_;
};

}  // namespace

bool openChannel(InstanceChannel& channel, const std::string& modulePath,
                 const std::vector<std::u16string>& wideArguments, std::uint32_t endedFirst) {
    const ChannelNames names(modulePath);
    SystemHandOver system(channel);
    return joinChannel(channel, names, wideArguments, system, endedFirst);
}

bool waitForReply(InstanceChannel& channel, std::int32_t& reply, std::uint32_t& endedFirst) {
    const SingleInstanceBlock& shared = block(channel);
    const UINT replyMessage = shared.forwardMessage;
    endedFirst = shared.firstProcessId;
    reply = 0;
    UniqueKernelHandle first(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, endedFirst));
    if (!first) return true;
    // The end is taken from the process itself, not from an exit status of
    // 259 (STILL_ACTIVE), which an application may also end with. Each pause
    // of at most 100 ms ends as soon as a message arrives or the first
    // instance ends, so the reply is not left waiting in the queue.
    HANDLE process = first.get();
    bool ended = false, taken = false;
    for (;;) {
        MSG message;
        const bool got = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
        taken = taken || (got && message.message == kTakenMessage);
        if (got && message.message == replyMessage) {
            reply = static_cast<std::int32_t>(message.wParam);
            return true;
        }
        if (got) continue;
        if (ended) {
            DWORD status = 0;
            reply = GetExitCodeProcess(first.get(), &status) ? static_cast<std::int32_t>(status) : -1;
            return taken;
        }
        DWORD woken = MsgWaitForMultipleObjects(1, &process, FALSE, 100, QS_POSTMESSAGE);
        ended = woken == WAIT_OBJECT_0 || woken == WAIT_FAILED;
    }
}

void openStartGate(InstanceChannel& channel, JavaVM* vm, const std::string& mainClass) {
    if (!channel.startGate) return;
    channel.vm = vm;
    channel.mainClass = mainClass;
    SetEvent(channel.startGate.get());
}

namespace {

void stopListener(InstanceChannel& channel) {
    if (channel.first && channel.listenerThread) {
        // Its own flag: a WM_QUIT that anyone else posts does not stop it.
        InterlockedExchange(&channel.stopping, 1);
        if (PostThreadMessageA(block(channel).listenerThreadId, WM_QUIT, 0, 0))
            WaitForSingleObject(channel.listenerThread.get(), INFINITE);
    }
    channel.listenerThread.reset();
}

}  // namespace

void handChannelTo(InstanceChannel& channel, const std::string& modulePath, std::uint32_t successor) {
    if (!channel.inUse || !channel.first) return;
    // Under the hand-over lock: a later start that holds it is still
    // served by this listener; one that comes after finds the successor.
    UniqueKernelHandle lock(CreateMutexA(nullptr, FALSE, ChannelNames(modulePath).lock.c_str()));
    const DWORD held = lock ? WaitForSingleObject(lock.get(), kHandOverLockLimit) : WAIT_FAILED;
    stopListener(channel);
    block(channel).listenerThreadId = 0;
    block(channel).firstProcessId = successor;
    channel.first = false;
    if (held == WAIT_OBJECT_0 || held == WAIT_ABANDONED) ReleaseMutex(lock.get());
}

void closeChannel(InstanceChannel& channel) {
    if (channel.inUse) {
        stopListener(channel);
        channel.block.reset();
        channel.mapping.reset();
    }
    channel.startGate.reset();
}
