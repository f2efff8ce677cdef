#pragma once
// The writer's side of the shared-buffer delivery, step by step as a sending
// library does it, for tests that drive the real viewer process: it opens
// the named objects as a sender does, and can stop after a given chunk or
// kill itself there (a writer that dies in the middle of a message).

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "diagnostics/channel/DebugMessageRecord.h"
#include "diagnostics/channel/SharedObjects.h"

namespace Tessera::Tool::DebugView::Testing {

enum class TSendResult {
    NoViewer,     // Alive is not set: nothing was tried
    Delivered,    // every chunk was written
    ViewerGone,   // Read did not come and Exclusive could be taken: Alive was reset
    NotAnswering, // Read did not come, the viewer still holds Exclusive
    WriterBusy,   // the writer mutex did not come within 1,000 ms
    Stopped,      // stopped after the chunks asked for
};

class TViewerWriter {
public:
    // Makes or opens the five objects; false when one cannot be had.
    bool Open();
    struct TPlan {
        std::vector<std::size_t>* ChunkDataBytes = nullptr; // receives the record bytes of each chunk written
        std::size_t StopAfterChunks = std::numeric_limits<std::size_t>::max();
        bool DieThere = false;      // the process kills itself instead of stopping
        bool StopAfterRead = false; // stop having taken Read for the next chunk, before writing it
        std::function<void(std::size_t chunksWritten)> AfterChunk;
    };
    // One message, as the plan says.
    TSendResult Send(std::span<const uint8_t> record, const TPlan& plan);
    TSendResult Send(std::span<const uint8_t> record) { return Send(record, TPlan{}); }

    Varno::Common::DebugTools::Shared::TNamedEvent& Alive() { return *FAlive; }
    Varno::Common::DebugTools::Shared::TNamedEvent& Read() { return *FRead; }

private:
    std::unique_ptr<Varno::Common::DebugTools::Shared::TNamedMutex> FExclusive, FWriterMutex;
    std::unique_ptr<Varno::Common::DebugTools::Shared::TNamedEvent> FAlive, FRead, FWrite;
    std::unique_ptr<Varno::Common::DebugTools::Shared::TSharedMemory> FBuffer;
};

// The record of a message with these fields (process and thread ids as given).
std::vector<uint8_t> MakeRecord(const Varno::Common::DebugTools::TDebugMessage& message);
// A message whose record is exactly recordSize bytes (even, at least 32 + 2 * title).
Varno::Common::DebugTools::TDebugMessage MessageOfRecordSize(std::size_t recordSize, const std::u16string& title);

// Expects output to be exactly these messages' blocks, each behind a time of arrival.
void ExpectMessageBlocks(const std::string& output,
                         const std::vector<Varno::Common::DebugTools::TDebugMessage>& messages);

} // namespace Tessera::Tool::DebugView::Testing
