#include "BufferServer.h"

#include <vector>

namespace Tessera::Tool::DebugView {

using namespace Varno::Common::DebugTools::Shared;

namespace {

// Polls without Read after which it counts as lost: shorter together than a
// writer waits for it (500 ms at the 100 ms poll).
constexpr uint32_t kLostReadPolls = 3;

} // namespace

TBufferServer::TBufferServer(TRecordHandler onRecord, TNoteHandler onNote)
    : FOnRecord(std::move(onRecord)), FOnNote(std::move(onNote)) {}

TBufferServer::~TBufferServer() { Close(); }

bool TBufferServer::Open(std::string& error) {
    FExclusive = TNamedMutex::Create(ViewerExclusiveMutexName);
    if (!FExclusive) {
        error = std::string("cannot make the mutex ") + ViewerExclusiveMutexName;
        return false;
    }
    const TWaitResult taken = FExclusive->Wait(0);
    if (taken != TWaitResult::wrSignalled && taken != TWaitResult::wrAbandoned) {
        error = taken == TWaitResult::wrTimeout ? "another debug viewer is running"
                                                : std::string("cannot take the mutex ") + ViewerExclusiveMutexName;
        FExclusive.reset();
        return false;
    }
    FHoldsExclusive = true;

    struct TEventToMake {
        std::unique_ptr<TNamedEvent>& Event;
        const char* Name;
        bool ManualReset;
    };
    for (const TEventToMake& entry :
         {TEventToMake{FAlive, ViewerAliveEventName, true}, TEventToMake{FRead, ViewerReadEventName, false},
          TEventToMake{FWrite, ViewerWriteEventName, false}}) {
        entry.Event = TNamedEvent::Create(entry.Name, entry.ManualReset);
        if (!entry.Event) {
            error = std::string("cannot make the event ") + entry.Name;
            Close();
            return false;
        }
    }
    FWriterMutex = TNamedMutex::Create(ViewerWriterMutexName);
    FBuffer = TSharedMemory::Create(ViewerBufferName, kViewerBufferSize);
    if (!FWriterMutex || !FBuffer || FBuffer->Size() < kViewerBufferSize) {
        error = std::string("cannot make ") + (FWriterMutex ? ViewerBufferName : ViewerWriterMutexName);
        Close();
        return false;
    }
    // Objects that outlived an earlier viewer may still say a chunk is in.
    FWrite->Reset();
    FRead->Reset();
    FAlive->Set();
    return true;
}

bool TBufferServer::Serve(const std::function<bool()>& keepGoing, std::chrono::milliseconds pollInterval) {
    if (!FBuffer) return false;
    const auto poll = static_cast<uint32_t>(pollInterval.count());
    // The chunks are copied out of the buffer before they are looked at: a
    // writer (or anyone else) may change or cut the buffer at any time.
    std::vector<uint8_t> chunk(kViewerBufferSize);
    FRead->Set();
    while (keepGoing()) {
        const TWaitResult written = FWrite->Wait(poll);
        if (written == TWaitResult::wrTimeout) {
            RecoverFromGoneWriter();
            continue;
        }
        if (written != TWaitResult::wrSignalled) {
            FOnNote(std::string("waiting for ") + ViewerWriteEventName + " failed");
            return false;
        }
        if (!FBuffer->Read(0, chunk)) {
            FOnNote(std::string("reading ") + ViewerBufferName + " failed");
            return false;
        }
        const TChunkOutcome outcome = FAssembler.TakeChunk(chunk);
        // The chunk is copied out: the writer may fill the buffer again while the record is shown.
        FRead->Set();
        if (outcome == TChunkOutcome::Complete)
            FOnRecord(FAssembler.Record());
        else if (outcome == TChunkOutcome::Skipped)
            FOnNote("dropped a record larger than " + std::to_string(kMaxRecordSize) + " bytes");
    }
    return true;
}

void TBufferServer::RecoverFromGoneWriter() {
    // Alive says so again if anyone cleared it (a damaged object): a writer
    // itself clears it only once it could take Exclusive, which this viewer holds.
    if (!FAlive->IsSignalled()) FAlive->Set();
    // A writer holds the writer mutex until its message is through: if it can
    // be taken now, no writer is at work, and a message begun will never end.
    FPollsWithoutRead = FRead->IsSignalled() ? 0 : FPollsWithoutRead + 1;
    const TWaitResult free = FWriterMutex->Wait(0);
    if (free != TWaitResult::wrSignalled && free != TWaitResult::wrAbandoned) {
        // Read has been gone for several polls while a writer holds the mutex:
        // it was lost (a damaged object, a Write lost with it), and the writer
        // waits for it in vain, as would the next one for ever. No writer takes
        // that long between taking Read and signalling Write: Read is given again.
        if (FPollsWithoutRead >= kLostReadPolls && !FAssembler.InMessage()) {
            FRead->Set();
            FPollsWithoutRead = 0;
        }
        return;
    }
    if (FAssembler.InMessage()) {
        FAssembler.DropMessage();
        FOnNote("dropped a message whose writer stopped in the middle of it");
    }
    // A writer that died between its wait for Read and its chunk took Read
    // with it: without it again every later writer would find no viewer.
    if (!FRead->IsSignalled()) FRead->Set();
    FWriterMutex->Release();
}

void TBufferServer::Close() noexcept {
    if (FAlive) FAlive->Reset();
    if (FRead) FRead->Reset();
    if (FHoldsExclusive) FExclusive->Release();
    FHoldsExclusive = false;
    FBuffer.reset();
    FWriterMutex.reset();
    FWrite.reset();
    FRead.reset();
    FAlive.reset();
    FExclusive.reset();
}

} // namespace Tessera::Tool::DebugView
