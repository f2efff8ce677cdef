#pragma once
// The viewer's side of the shared-buffer delivery. The viewer makes the six
// named objects, holds "Global\DebugInfoViewerMutex.Exclusive" for its whole
// life (a writer that can take it knows the viewer is gone) and keeps
// "Global\DebugInfoViewerEvent.Alive" set while it accepts data. Then, over
// and over: signal Read (the buffer may be written), wait for Write (a chunk
// is in), take the chunk. A writer holds "Global\DebugInfoViewerMutex" for the
// whole of a message; one that stops in the middle (killed, or its own
// time-outs) leaves a partial message, which is dropped as soon as the writer
// mutex is found free while no chunk comes, and Read is set again should the
// dead writer have taken it. (A writer that takes the mutex over from a
// killed one within that poll interval is taken for the rest of the dead
// one's message: its first message is lost, never a later one.)

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "ChunkAssembler.h"
#include "diagnostics/channel/SharedObjects.h"
#include "diagnostics/channel/ViewerObjectNames.h"

namespace Tessera::Tool::DebugView {

using Varno::Common::DebugTools::ViewerAliveEventName;
using Varno::Common::DebugTools::ViewerBufferName;
using Varno::Common::DebugTools::ViewerExclusiveMutexName;
using Varno::Common::DebugTools::ViewerReadEventName;
using Varno::Common::DebugTools::ViewerWriteEventName;
using Varno::Common::DebugTools::ViewerWriterMutexName;

class TBufferServer {
public:
    // A whole record as it came, or a note of what was dropped (UTF-8, one line).
    using TRecordHandler = std::function<void(std::span<const uint8_t> record)>;
    using TNoteHandler = std::function<void(const std::string& note)>;

    TBufferServer(TRecordHandler onRecord, TNoteHandler onNote);
    ~TBufferServer(); // Close()
    TBufferServer(const TBufferServer&) = delete;
    TBufferServer& operator=(const TBufferServer&) = delete;

    // Makes the objects and the buffer, takes Exclusive and sets Alive. False
    // with error set when an object cannot be made or another viewer holds
    // Exclusive.
    bool Open(std::string& error);
    // Serves the buffer until keepGoing() returns false (asked every
    // pollInterval) or a wait fails (false).
    bool Serve(const std::function<bool()>& keepGoing,
               std::chrono::milliseconds pollInterval = std::chrono::milliseconds(100));
    // Resets Alive and Read and releases Exclusive; writers stop using the buffer.
    void Close() noexcept;

private:
    void RecoverFromGoneWriter();

    TRecordHandler FOnRecord;
    TNoteHandler FOnNote;
    std::unique_ptr<Varno::Common::DebugTools::Shared::TNamedMutex> FExclusive;
    std::unique_ptr<Varno::Common::DebugTools::Shared::TNamedEvent> FAlive, FRead, FWrite;
    std::unique_ptr<Varno::Common::DebugTools::Shared::TNamedMutex> FWriterMutex;
    std::unique_ptr<Varno::Common::DebugTools::Shared::TSharedMemory> FBuffer;
    bool FHoldsExclusive = false;
    uint32_t FPollsWithoutRead = 0; // polls in a row that found Read not set
    TChunkAssembler FAssembler;
};

} // namespace Tessera::Tool::DebugView
