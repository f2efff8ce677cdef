#pragma once
// Stand-ins for the two outside parties of the channel: a host that publishes
// its entry points in "Local\InstanceSharedProcs_<pid>", and a viewer thread
// that plays the shared-buffer side with the named objects.

#include "DebugMessageCapture.h"
#include "diagnostics/DebugMessage.h"
#include "diagnostics/channel/DebugChannel.h"
#include "diagnostics/channel/SharedObjects.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ChannelTest {

using namespace Varno::Common::DebugTools;

// What reached the debug-message sink, as the channel tests name it.
using TSentMessage = TesseraTest::TDebugMessage;
using TSinkCapture = TesseraTest::TDebugMessageCapture;

// A host's four entry points and what they were called with.
struct THostCalls {
    std::vector<std::vector<uint8_t>> Records;
    std::vector<std::u16string> Lines;
    // Whether each store call came from inside the message lock.
    std::vector<bool> StoredInsideChannel;
};
THostCalls& HostCalls();
THostEntryPoints TestHostEntryPoints();

// Publishes points in this process's "Local\InstanceSharedProcs_<pid>" until destroyed.
class TPublishedHost {
public:
    explicit TPublishedHost(const THostEntryPoints& points);
    ~TPublishedHost();
    TPublishedHost(const TPublishedHost&) = delete;
    TPublishedHost& operator=(const TPublishedHost&) = delete;

private:
    void* FHandle = nullptr;
};

// A viewer on the shared buffer, running on its own thread. Accepting: holds
// the Exclusive mutex, sets Alive and reassembles what the writer sends.
// Vanishing: takes the Exclusive mutex, sets Alive and ends its thread
// without releasing either (as a crashed viewer would).
class TTestViewer {
public:
    enum class TMode { Accepting, Vanishing };
    struct TRecord {
        std::vector<uint8_t> Bytes;
        std::vector<size_t> Chunks; // data bytes per chunk
    };

    explicit TTestViewer(TMode mode);
    ~TTestViewer();
    // Waits up to 5 s for the next whole record.
    bool Next(TRecord& record);
    void Join();

private:
    void Run();
    void Accept();

    TMode FMode;
    std::unique_ptr<Shared::TNamedMutex> FExclusive;
    std::unique_ptr<Shared::TNamedEvent> FAlive, FRead, FWrite;
    std::unique_ptr<Shared::TSharedMemory> FBuffer;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FReady = false;
    bool FStop = false;
    std::vector<TRecord> FRecords;
    std::thread FThread;
};

} // namespace ChannelTest
