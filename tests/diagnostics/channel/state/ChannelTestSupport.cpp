/*
 * Plays both partners of the channel inside the test process. The host side publishes four
 * function addresses in a shared mapping named after the process id, and those functions record
 * their calls in the one THostCalls object that tests inspect. The viewer side runs on its own
 * thread: it creates the named objects, announces itself, joins chunks from the shared buffer into
 * records and queues them for Next. FLock guards the queue and the two flags shared between that
 * thread and the test.
 */
#include "ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <oleauto.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace ChannelTest {

// One object for the whole process, built on first use. The host functions are plain addresses
// without a context argument, so they reach their state here. No lock guards it.
THostCalls& HostCalls() {
    static THostCalls calls;
    return calls;
}

namespace {

// Each line gets its own line end, the last one too: "a" and "b" become "a\r\nb\r\n".
std::u16string JoinedLines() {
    std::u16string log;
    for (const std::u16string& line : HostCalls().Lines) log += line + u"\r\n";
    return log;
}

// Copies the bytes, so the record can be examined after the caller's memory is gone. The lock
// question is asked during the call, since the answer may differ later.
void HostStore(const void* record, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    HostCalls().Records.emplace_back(bytes, bytes + size);
    HostCalls().StoredInsideChannel.push_back(InsideDebugChannel());
}

#ifdef _WIN32
void HostAppendInstanceLog(BSTR line) {
    HostCalls().Lines.emplace_back(reinterpret_cast<char16_t*>(line), SysStringLen(line));
}
BSTR HostReadInstanceLog() {
    const std::u16string log = JoinedLines();
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(log.data()), static_cast<UINT>(log.size()));
}
BSTR HostReadMessageLog() {
    ADD_FAILURE() << "the message log is never read";
    return nullptr;
}
#else
void HostAppendInstanceLog(const char16_t* line) { HostCalls().Lines.emplace_back(line); }
char16_t* HostReadInstanceLog() {
    const std::u16string log = JoinedLines();
    // The text needs memory that outlives the local log, with one extra unit for the terminating
    // null; nothing here frees it.
    auto* copy = static_cast<char16_t*>(std::malloc((log.size() + 1) * sizeof(char16_t)));
    std::memcpy(copy, log.c_str(), (log.size() + 1) * sizeof(char16_t));
    return copy;
}
char16_t* HostReadMessageLog() {
    ADD_FAILURE() << "the message log is never read";
    return nullptr;
}
#endif

} // namespace

THostEntryPoints TestHostEntryPoints() {
    return {reinterpret_cast<void*>(&HostStore), reinterpret_cast<void*>(&HostAppendInstanceLog),
            reinterpret_cast<void*>(&HostReadInstanceLog), reinterpret_cast<void*>(&HostReadMessageLog)};
}

#ifdef _WIN32
TPublishedHost::TPublishedHost(const THostEntryPoints& points) {
    const std::wstring name = L"Local\\InstanceSharedProcs_" + std::to_wstring(GetCurrentProcessId());
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(points), name.c_str());
    EXPECT_NE(mapping, nullptr);
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(points));
    EXPECT_NE(view, nullptr);
    std::memcpy(view, &points, sizeof(points));
    UnmapViewOfFile(view);
    // The open handle keeps the mapping and its name alive after the view is unmapped, until the
    // destructor closes it.
    FHandle = mapping;
}

TPublishedHost::~TPublishedHost() { CloseHandle(FHandle); }
#else
namespace {
std::string HostMappingName() { return "/Local\\InstanceSharedProcs_" + std::to_string(getpid()); }
} // namespace

TPublishedHost::TPublishedHost(const THostEntryPoints& points) {
    // O_EXCL makes a second host in the same process fail here instead of overwriting the first.
    const int descriptor = shm_open(HostMappingName().c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(write(descriptor, &points, sizeof(points)), static_cast<ssize_t>(sizeof(points)));
    close(descriptor);
}

TPublishedHost::~TPublishedHost() { shm_unlink(HostMappingName().c_str()); }
#endif

// Returns once Run has tried to create the objects, so a test can look for the viewer at once.
// FReady is set even when creation failed, which keeps this wait from hanging.
TTestViewer::TTestViewer(TMode mode) : FMode(mode) {
    FThread = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lock(FLock);
    FChanged.wait(lock, [this] { return FReady; });
}

TTestViewer::~TTestViewer() {
    {
        std::lock_guard<std::mutex> guard(FLock);
        FStop = true;
    }
    Join();
}

void TTestViewer::Join() {
    if (FThread.joinable()) FThread.join();
}

bool TTestViewer::Next(TRecord& record) {
    std::unique_lock<std::mutex> lock(FLock);
    if (!FChanged.wait_for(lock, std::chrono::seconds(5), [this] { return !FRecords.empty(); })) return false;
    record = FRecords.front();
    FRecords.erase(FRecords.begin());
    return true;
}

void TTestViewer::Run() {
    FExclusive = Shared::TNamedMutex::Create("Global\\DebugInfoViewerMutex.Exclusive");
    FAlive = Shared::TNamedEvent::Create("Global\\DebugInfoViewerEvent.Alive", true);
    FRead = Shared::TNamedEvent::Create("Global\\DebugInfoViewerEvent.Read", false);
    FWrite = Shared::TNamedEvent::Create("Global\\DebugInfoViewerEvent.Write", false);
    FBuffer = Shared::TSharedMemory::Create("Global\\DebugInfoViewerBuffer", 65536);
    const bool made = FExclusive && FAlive && FRead && FWrite && FBuffer;
    EXPECT_TRUE(made) << "the viewer's objects";
    if (made) {
        const Shared::TWaitResult owned = FExclusive->Wait(0);
        // An abandoned mutex is owned as well: a vanished viewer's thread ends without releasing
        // it.
        EXPECT_TRUE(owned == Shared::TWaitResult::wrSignalled || owned == Shared::TWaitResult::wrAbandoned);
        // Stale hand-overs from an earlier viewer would fake a reader.
        FRead->Reset();
        FWrite->Reset();
        FAlive->Set();
    }
    {
        std::lock_guard<std::mutex> guard(FLock);
        FReady = true;
    }
    FChanged.notify_all();
    if (!made || FMode == TMode::Vanishing) return;
    Accept();
    // Alive is cleared while the mutex is still held, so a successor's Alive cannot be cleared by
    // mistake.
    FAlive->Reset();
    FRead->Reset();
    FExclusive->Release();
}

// Setting Read invites one chunk and Write announces it. Read is set again only after the chunk
// was copied, so the writer cannot overwrite data still being read.
void TTestViewer::Accept() {
    std::vector<uint8_t> chunk(65536);
    const uint8_t* view = chunk.data();
    TRecord current;
    size_t expected = 0;
    FRead->Set();
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(FLock);
            if (FStop) return;
        }
        // The short wait bounds how long a stop request goes unnoticed.
        if (FWrite->Wait(20) != Shared::TWaitResult::wrSignalled) continue;
        FBuffer->Read(0, chunk);
        size_t take = 0;
        // The first chunk starts with the 4-byte record size, leaving 65532 bytes for data: a
        // record of 70000 bytes arrives as 65532 + 4468. Chunks, not Bytes, tells a first chunk
        // apart, and an empty record is complete after one chunk of 0.
        if (current.Chunks.empty()) {
            uint32_t size = 0;
            std::memcpy(&size, view, 4);
            expected = size;
            take = std::min<size_t>(expected, 65536 - 4);
            current.Bytes.assign(view + 4, view + 4 + take);
        } else {
            take = std::min<size_t>(expected - current.Bytes.size(), 65536);
            current.Bytes.insert(current.Bytes.end(), view, view + take);
        }
        current.Chunks.push_back(take);
        if (current.Bytes.size() == expected) {
            {
                std::lock_guard<std::mutex> guard(FLock);
                FRecords.push_back(std::move(current));
            }
            FChanged.notify_all();
            current = TRecord();
        }
        FRead->Set();
    }
}

} // namespace ChannelTest
