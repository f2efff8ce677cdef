#pragma once
// Reassembles the records a writer hands over in the viewer's shared buffer.
// The first chunk of a message starts with the record size (uint32,
// little-endian) and carries the first min(size, buffer - 4) record bytes
// behind it; every later chunk is record bytes only, min(remaining, buffer)
// of them. The buffer's bytes come from other processes: a size is never
// trusted further than the bytes it makes the assembler expect, and a record
// larger than the limit is passed over (its chunks consumed, nothing kept).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "diagnostics/channel/ViewerObjectNames.h"

namespace Tessera::Tool::DebugView {

// The transfer buffer "Global\DebugInfoViewerBuffer".
constexpr std::size_t kViewerBufferSize = Varno::Common::DebugTools::ViewerBufferSize;
// Larger records are dropped; a process report of a few thousand modules is far below it.
constexpr std::size_t kMaxRecordSize = 64u << 20;

enum class TChunkOutcome {
    Partial,  // the message goes on in the next chunk
    Complete, // Record() holds the whole record
    Skipped,  // a record above the limit ended; nothing was kept
};

class TChunkAssembler {
public:
    // bufferSize: the bytes of every chunk handed over (at least 4).
    explicit TChunkAssembler(std::size_t bufferSize = kViewerBufferSize, std::size_t maxRecordSize = kMaxRecordSize);

    // Takes the buffer after the writer's Write signal; buffer.size() must be
    // the buffer size given at construction. The bytes are copied out.
    TChunkOutcome TakeChunk(std::span<const uint8_t> buffer);
    // The record bytes of the last chunk taken (0 in a first chunk of an empty record).
    std::size_t LastChunkDataBytes() const noexcept { return FLastChunkDataBytes; }
    // The record completed by the last TakeChunk; valid until the next call.
    const std::vector<uint8_t>& Record() const noexcept { return FRecord; }

    // A message has begun and not ended.
    bool InMessage() const noexcept { return FRemaining > 0; }
    // Forgets a message whose writer went away; the next chunk starts a new one.
    void DropMessage() noexcept;

private:
    std::size_t FBufferSize;
    std::size_t FMaxRecordSize;
    std::size_t FRemaining = 0; // record bytes still to come
    bool FSkipping = false;
    std::size_t FLastChunkDataBytes = 0;
    std::vector<uint8_t> FRecord;
};

} // namespace Tessera::Tool::DebugView
