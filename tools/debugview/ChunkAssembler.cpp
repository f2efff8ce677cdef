/*
 * Rebuilds records from successive snapshots of one fixed-size buffer. FRemaining carries the
 * state from call to call: at zero the next chunk opens a message with its size field, otherwise
 * the chunk continues the record begun earlier.
 */
#include "ChunkAssembler.h"

#include <algorithm>
#include <cassert>

namespace Tessera::Tool::DebugView {

namespace {

constexpr std::size_t kSizeField = 4;

} // namespace

TChunkAssembler::TChunkAssembler(std::size_t bufferSize, std::size_t maxRecordSize)
    : FBufferSize(std::max(bufferSize, kSizeField)), FMaxRecordSize(maxRecordSize) {}

TChunkOutcome TChunkAssembler::TakeChunk(std::span<const uint8_t> buffer) {
    assert(buffer.size() == FBufferSize);
    buffer = buffer.first(std::min(buffer.size(), FBufferSize));
    std::span<const uint8_t> data = buffer;
    if (FRemaining == 0) {
        if (buffer.size() < kSizeField) return TChunkOutcome::Skipped;
        // The lowest byte comes first: hex 10 27 00 00 gives 10000. With a 4096-byte buffer that
        // record arrives as 4092, 4096 and 1812 bytes.
        const std::size_t size = static_cast<std::size_t>(buffer[0]) | static_cast<std::size_t>(buffer[1]) << 8 |
                                 static_cast<std::size_t>(buffer[2]) << 16 | static_cast<std::size_t>(buffer[3]) << 24;
        FRecord.clear();
        FSkipping = size > FMaxRecordSize;
        // Reserved only after the limit check, so an oversized size field costs no memory.
        if (!FSkipping) FRecord.reserve(size);
        FRemaining = size;
        data = buffer.subspan(kSizeField);
    }
    const std::size_t take = std::min(FRemaining, data.size());
    if (!FSkipping) FRecord.insert(FRecord.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
    FRemaining -= take;
    FLastChunkDataBytes = take;
    if (FRemaining > 0) return TChunkOutcome::Partial;
    if (FSkipping) {
        FSkipping = false;
        return TChunkOutcome::Skipped;
    }
    return TChunkOutcome::Complete;
}

void TChunkAssembler::DropMessage() noexcept {
    // Zero makes the next chunk be read as a first one, with a size field.
    FRemaining = 0;
    FSkipping = false;
    FRecord.clear();
}

} // namespace Tessera::Tool::DebugView
