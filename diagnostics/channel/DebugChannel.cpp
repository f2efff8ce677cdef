#include "diagnostics/channel/DebugChannel.h"

#include "diagnostics/DebugMessage.h"
#include "diagnostics/FoundationMessages.h"
#include "diagnostics/channel/ChannelObservation.h"
#include "diagnostics/channel/ChannelPlatform.h"
#include "diagnostics/channel/DebugMessageRecord.h"
#include "diagnostics/channel/DebugMessageStore.h"
#include "diagnostics/channel/SharedObjects.h"
#include "diagnostics/channel/ViewerObjectNames.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

namespace Varno::Common::DebugTools {

namespace {

constexpr size_t FirstBuildCapacity = 65536;
constexpr size_t ViewSize = ViewerBufferSize;
constexpr uint32_t WriterMutexMilliseconds = 1000;
constexpr uint32_t ReadEventMilliseconds = 500;
// Messages of this kind skip both the host's store and the local one, but still go to a viewer and
// to the sink.
constexpr int32_t NotStoredKind = 10;

// The five objects shared with a viewer, and its buffer once a viewer is alive.
struct TViewerObjects {
    std::unique_ptr<Shared::TNamedMutex> Exclusive;
    std::unique_ptr<Shared::TNamedEvent> Alive;
    std::unique_ptr<Shared::TNamedEvent> Read;
    std::unique_ptr<Shared::TNamedEvent> Write;
    std::unique_ptr<Shared::TNamedMutex> Writer;
    // Opened here, not created, and only after Alive is seen signalled; once open it is kept until
    // the viewer objects are closed.
    std::unique_ptr<Shared::TSharedMemory> Buffer;
};

// Apart from the two atomics, the fields are touched only while Lock is held.
struct TChannel {
    // Recursive because StartDebugChannel holds it while its first log line goes through
    // SendDebugMessage, which takes it again.
    std::recursive_mutex Lock;
    std::atomic<bool> Started{false}; // the message lock "exists"
    // Atomic because SetViewerFoundHandler stores it without the lock. It can be set before the
    // start, and FreeState leaves it in place.
    std::atomic<void (*)()> ViewerFound{nullptr};

    uint64_t Module = 0;
    std::unique_ptr<uint8_t[]> Build;
    size_t BuildCapacity = 0;
    THostEntryPoints Host;
    // True only when all four pointers were non-null; it then selects the host for messages and
    // log lines alike, and Store stays null.
    bool HostObtained = false;
    std::unique_ptr<TDebugMessageStore> Store;
    std::u16string InstanceLog;
    std::u16string ModuleFileName;
    Platform::TWindowHandle Window = 0;
    TViewerObjects Viewer;
    // Keeps a failed creation from being repeated with every message; only FreeState clears it.
    bool ViewerObjectsAttempted = false;
};

// How deep this thread is inside the message lock. Read by the signal
// handlers of the hooks, so it lives in the static TLS block (initial-exec:
// a plain load off the thread pointer, no allocation).
#ifndef _WIN32
__attribute__((tls_model("initial-exec")))
#endif
thread_local int InsideChannelDepth = 0;

// The message lock, held by this thread.
class TChannelLock {
public:
    // FGuard locks before this body runs and unlocks after the destructor body, so a depth above
    // zero means that this thread holds the lock. A count instead of a flag lets an inner hold end
    // without hiding the outer one.
    explicit TChannelLock(TChannel& channel) : FGuard(channel.Lock) { ++InsideChannelDepth; }
    ~TChannelLock() { --InsideChannelDepth; }
    TChannelLock(const TChannelLock&) = delete;
    TChannelLock& operator=(const TChannelLock&) = delete;

private:
    std::lock_guard<std::recursive_mutex> FGuard;
};

// Never destroyed: modules may still send while static objects are torn down.
TChannel& Channel() {
    static TChannel* const channel = new TChannel;
    return *channel;
}

// Separate from the channel's lock, and held only long enough to copy or swap the pointer.
struct TSinkState {
    std::mutex Lock;
    std::shared_ptr<const TDebugMessageSink> Sink;
};

TSinkState& SinkState() {
    static TSinkState* const state = new TSinkState;
    return *state;
}

void CallSink(int32_t kind, const std::u16string& title, const std::u16string& text) noexcept {
    try {
        std::shared_ptr<const TDebugMessageSink> sink;
        {
            std::lock_guard<std::mutex> guard(SinkState().Lock);
            // The copied pointer keeps the callable alive after the lock is dropped, so a sink may
            // send messages or replace itself without deadlock.
            sink = SinkState().Sink;
        }
        if (sink) (*sink)(kind, title, text);
    } catch (...) {
        // A diagnostic must never become a failure of the module that sent it.
    }
}

void CloseViewerObjects(TChannel& channel) noexcept {
    TViewerObjects& viewer = channel.Viewer;
    viewer.Exclusive.reset();
    viewer.Alive.reset();
    viewer.Buffer.reset();
    viewer.Read.reset();
    viewer.Write.reset();
    viewer.Writer.reset();
}

// Once per module life, even when it fails; a failure closes what was made.
void CreateViewerObjects(TChannel& channel) {
    channel.ViewerObjectsAttempted = true;
    TViewerObjects& viewer = channel.Viewer;
    // Each assignment yields its pointer, so the chain stops at the first null one. If Write
    // fails, Writer is never tried, and Exclusive, Alive and Read are closed below.
    const bool created = (viewer.Exclusive = Shared::TNamedMutex::Create(ViewerExclusiveMutexName)) &&
                         (viewer.Alive = Shared::TNamedEvent::Create(ViewerAliveEventName, true)) &&
                         (viewer.Read = Shared::TNamedEvent::Create(ViewerReadEventName, false)) &&
                         (viewer.Write = Shared::TNamedEvent::Create(ViewerWriteEventName, false)) &&
                         (viewer.Writer = Shared::TNamedMutex::Create(ViewerWriterMutexName));
    if (!created) CloseViewerObjects(channel);
}

// Tries the remembered window, then a new window search, then the shared buffer, so a window wins
// when both exist. The caller holds the message lock.
bool FindViewer(TChannel& channel) {
    bool present = false;
    if (channel.Window != 0 && Platform::ViewerWindowAlive(channel.Window)) {
        present = true;
    } else {
        // Overwrites a dead handle even when nothing is found, so that a zero Window later tells
        // the sender to use the buffer.
        channel.Window = Platform::FindViewerWindow();
        if (channel.Window != 0) {
            present = true;
        } else {
            if (!channel.ViewerObjectsAttempted) CreateViewerObjects(channel);
            TViewerObjects& viewer = channel.Viewer;
            // Alive is null when creation failed; the buffer route then stays closed until the
            // channel is restarted.
            if (viewer.Alive && viewer.Alive->IsSignalled()) {
                // A failed open is tried again with the next message.
                if (!viewer.Buffer) viewer.Buffer = Shared::TSharedMemory::Open(ViewerBufferName, ViewSize, true);
                // A smaller mapping is refused, since delivery copies up to ViewSize bytes into
                // it.
                present = viewer.Buffer != nullptr && viewer.Buffer->Size() >= ViewSize;
            }
        }
    }
    if (present) {
        if (void (*handler)() = channel.ViewerFound.load()) handler();
    }
    return present;
}

// The viewer hands the buffer over with Read, the writer hands it back with
// Write; the first chunk starts with the record size.
void DeliverThroughSharedBuffer(TChannel& channel, const uint8_t* record, uint32_t size) {
    TViewerObjects& viewer = channel.Viewer;
    const Shared::TWaitResult writer = viewer.Writer->Wait(WriterMutexMilliseconds);
    if (writer == Shared::TWaitResult::wrFailed) {
        // A writer mutex that can never be had (its owner is gone): the
        // objects are made again with the next message, which replaces it.
        CloseViewerObjects(channel);
        channel.ViewerObjectsAttempted = false;
        return;
    }
    if (writer != Shared::TWaitResult::wrSignalled && writer != Shared::TWaitResult::wrAbandoned) return;
    Shared::TSharedMemory& view = *viewer.Buffer;
    size_t remaining = size_t{size} + 4;
    size_t offset = 0;
    bool first = true;
    while (remaining > 0) {
        if (viewer.Read->Wait(ReadEventMilliseconds) != Shared::TWaitResult::wrSignalled) {
            const Shared::TWaitResult exclusive = viewer.Exclusive->Wait(0);
            if (exclusive == Shared::TWaitResult::wrSignalled || exclusive == Shared::TWaitResult::wrAbandoned) {
                // Nobody holds it: the viewer has gone.
                viewer.Exclusive->Release();
                viewer.Alive->Reset();
            }
            break;
        }
        size_t chunk = std::min(remaining, ViewSize);
        size_t at = 0;
        if (first) {
            uint8_t sizeField[4];
            for (int shift = 0; shift < 32; shift += 8) sizeField[at++] = static_cast<uint8_t>(size >> shift);
            view.Write(0, sizeField);
            chunk -= 4;
            remaining -= 4;
            first = false;
        }
        // A buffer that cannot be written still gets its Write signal: the
        // viewer takes what is there, and the message ends as it would.
        view.Write(at, std::span<const uint8_t>(record + offset, chunk));
        offset += chunk;
        remaining -= chunk;
        viewer.Write->Set();
    }
    viewer.Writer->Release();
}

void SendThroughChannel(int32_t kind, const std::u16string& title, const std::u16string& text) {
    TChannel& channel = Channel();
    if (!channel.Started.load(std::memory_order_acquire)) return;
    const TChannelLock guard(channel);
    if (!channel.Started.load(std::memory_order_relaxed)) return;

    const size_t size = DebugMessageRecordSize(title.size(), text.size());
    if (size > std::numeric_limits<uint32_t>::max()) return;
    if (channel.BuildCapacity < size) {
        size_t capacity = channel.BuildCapacity == 0 ? FirstBuildCapacity : channel.BuildCapacity;
        while (capacity < size) capacity *= 2;
        channel.Build = std::make_unique_for_overwrite<uint8_t[]>(capacity);
        channel.BuildCapacity = capacity;
    }
    uint8_t* const record = channel.Build.get();
    WriteDebugMessageRecord(kind, Platform::ProcessId(), Platform::ThreadId(), title, text, channel.Module, record);
    const auto recordSize = static_cast<uint32_t>(size);

    if (kind != NotStoredKind) {
        if (channel.HostObtained) {
            reinterpret_cast<void (*)(const void*, uint32_t)>(channel.Host.StoreMessage)(record, recordSize);
        } else if (channel.Store) {
            channel.Store->Store(record, recordSize);
        }
    }
    if (!FindViewer(channel)) return;
    if (channel.Window != 0) {
        if (!Platform::SendRecordToWindow(channel.Window, record, recordSize)) channel.Window = 0;
    } else if (channel.Viewer.Buffer) {
        try {
            DeliverThroughSharedBuffer(channel, record, recordSize);
        } catch (...) {
            // No application-wide handler here: the sender never hears of it.
        }
    }
}

void ObtainInstanceSharedProcs(TChannel& channel, bool moduleIsLibrary) {
    channel.Host = {};
    channel.HostObtained = false;
    THostEntryPoints points;
    // The pointers are adopted all together or not at all, so a mapping with one null entry leaves
    // the module on its local store.
    if (moduleIsLibrary && Platform::ReadHostEntryPoints(Platform::ProcessId(), points) &&
        points.StoreMessage != nullptr && points.AppendInstanceLog != nullptr && points.ReadInstanceLog != nullptr &&
        points.ReadMessageLog != nullptr) {
        channel.Host = points;
        channel.HostObtained = true;
    }
    if (!channel.HostObtained) {
        channel.Store = std::make_unique<TDebugMessageStore>();
        channel.InstanceLog.clear();
    }
    // Comes last, so that this first message already has a store to go to.
    WriteInstanceLog(channel.HostObtained ? u"Instance shared procs are obtained"
                                          : u"Instance shared procs are not obtained");
}

// Resets every field except Lock, Started and ViewerFound. The caller holds the lock and has
// already cleared Started.
void FreeState(TChannel& channel) noexcept {
    CloseViewerObjects(channel);
    channel.ViewerObjectsAttempted = false;
    channel.Window = 0;
    channel.Build.reset();
    channel.BuildCapacity = 0;
    channel.Store.reset();
    channel.Host = {};
    channel.HostObtained = false;
    channel.InstanceLog = std::u16string();
    channel.ModuleFileName = std::u16string();
    channel.Module = 0;
}

} // namespace

// The two routes are independent: a stopped or failing channel does not keep the message from the
// sink, which gets the strings and not the record.
void SendDebugMessage(int32_t kind, const std::u16string& title, const std::u16string& text) noexcept {
    try {
        SendThroughChannel(kind, title, text);
    } catch (...) {
        // A message that cannot be built or stored is lost, never a failure.
    }
    CallSink(kind, title, text);
}

void SendDebugMessage(int32_t kind, const std::u16string& text) noexcept {
    SendDebugMessage(kind, std::u16string(), text);
}

TDebugMessageSink SetDebugMessageSink(TDebugMessageSink sink) {
    InstallFoundationMessageSink();
    std::shared_ptr<const TDebugMessageSink> replacement;
    if (sink) replacement = std::make_shared<const TDebugMessageSink>(std::move(sink));
    std::lock_guard<std::mutex> guard(SinkState().Lock);
    std::shared_ptr<const TDebugMessageSink> previous = std::exchange(SinkState().Sink, std::move(replacement));
    return previous ? *previous : TDebugMessageSink();
}

void StartDebugChannel(bool moduleIsLibrary, uint64_t moduleHandle) {
    TChannel& channel = Channel();
    const TChannelLock guard(channel);
    if (channel.Started.load()) return;
    channel.Module = moduleIsLibrary ? moduleHandle : 0;
    // Set before the host look-up, because the log line written there would otherwise be ignored;
    // a failure below takes it back.
    channel.Started.store(true, std::memory_order_release);
    try {
        ObtainInstanceSharedProcs(channel, moduleIsLibrary);
    } catch (...) {
        channel.Started.store(false);
        FreeState(channel);
        throw;
    }
}

void SetDebugModuleFileName(std::u16string fileName) {
    TChannel& channel = Channel();
    const TChannelLock guard(channel);
    if (!channel.Started.load()) return;
    // Both separators count on every platform, so "lib/sub\a.dll" becomes "a.dll"; a name without
    // either is kept whole.
    const size_t folder = fileName.find_last_of(u"\\/");
    if (folder != std::u16string::npos) fileName.erase(0, folder + 1);
    channel.ModuleFileName = std::move(fileName);
}

void StopDebugChannel() {
    TChannel& channel = Channel();
    const TChannelLock guard(channel);
    if (!channel.Started.load()) return;
    // Cleared before the state is freed, so a sender waiting for the lock finds it false and
    // returns.
    channel.Started.store(false);
    FreeState(channel);
}

bool DebugChannelStarted() noexcept { return Channel().Started.load(); }

void WriteInstanceLog(const std::u16string& text) {
    // Sent before the Started test, so the sink gets the text even when there is no log to append
    // to.
    SendDebugMessage(7, u"Instance info log", text);
    TChannel& channel = Channel();
    const TChannelLock guard(channel);
    if (!channel.Started.load()) return;
    // With the name "a.dll" and the text "ready" the line is "a.dll: ready"; the message sent
    // above carries the text alone.
    const std::u16string line = channel.ModuleFileName.empty() ? text : channel.ModuleFileName + u": " + text;
    if (channel.HostObtained) {
        Platform::CallHostAppendInstanceLog(channel.Host.AppendInstanceLog, line);
    } else {
        channel.InstanceLog += line;
        channel.InstanceLog += u"\r\n";
    }
}

std::u16string GetInstanceLog() {
    TChannel& channel = Channel();
    const TChannelLock guard(channel);
    if (!channel.Started.load()) return {};
    if (channel.HostObtained) return Platform::CallHostReadInstanceLog(channel.Host.ReadInstanceLog);
    return channel.InstanceLog;
}

bool FindDebugViewer() {
    TChannel& channel = Channel();
    const TChannelLock guard(channel);
    if (!channel.Started.load()) return false;
    return FindViewer(channel);
}

void SetViewerFoundHandler(void (*handler)()) { Channel().ViewerFound.store(handler); }

uint32_t CurrentProcessIdentifier() noexcept { return Platform::ProcessId(); }

uint32_t CurrentThreadIdentifier() noexcept { return Platform::ThreadId(); }

bool HostEntryPointsObtained() {
    TChannel& channel = Channel();
    const TChannelLock guard(channel);
    // Needs no Started test, since FreeState clears the flag.
    return channel.HostObtained;
}

void VisitLocalMessageStore(const std::function<void(const TDebugMessageStore* store)>& visit) {
    TChannel& channel = Channel();
    const TChannelLock guard(channel);
    // The pointer is good only during the call: once the lock is released, a stop may free the
    // store.
    visit(channel.Store.get());
}

// Reads this thread's own counter and takes no lock, so it cannot block.
bool InsideDebugChannel() noexcept { return InsideChannelDepth > 0; }

} // namespace Varno::Common::DebugTools
