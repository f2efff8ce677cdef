/*
 * Plays the writer's side of the viewer's shared-buffer exchange and checks what the viewer
 * prints. Open must succeed before Send, which uses the named mutexes and events without checking
 * them. Send holds the writer mutex for a whole record; for each chunk it waits for the read
 * event, fills the buffer and sets the write event. A plan can make it stop or kill its own
 * process at a chosen point in that cycle. The remaining functions build records of an exact size
 * and compare the printed blocks with the messages sent.
 */
#include "ViewerWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <regex>

#include "BufferServer.h"
#include "MessageBlock.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace Tessera::Tool::DebugView::Testing {

using namespace Varno::Common::DebugTools;
using namespace Varno::Common::DebugTools::Shared;

namespace {

// An abandoned mutex, whose owner died, is still handed to the waiter, so it counts as held and
// has to be released.
bool Acquired(TWaitResult result) { return result == TWaitResult::wrSignalled || result == TWaitResult::wrAbandoned; }

// No destructor runs and no mutex is released, which leaves things as a crashed writer would. The
// abort is there because the calls above it are not known to the compiler as never returning.
[[noreturn]] void DieNow() {
#ifdef _WIN32
    ::TerminateProcess(::GetCurrentProcess(), 9);
#else
    std::raise(SIGKILL);
#endif
    std::abort();
}

} // namespace

bool TViewerWriter::Open() {
    FExclusive = TNamedMutex::Create(ViewerExclusiveMutexName);
    FAlive = TNamedEvent::Create(ViewerAliveEventName, true);
    FRead = TNamedEvent::Create(ViewerReadEventName, false);
    FWrite = TNamedEvent::Create(ViewerWriteEventName, false);
    FWriterMutex = TNamedMutex::Create(ViewerWriterMutexName);
    return FExclusive && FAlive && FRead && FWrite && FWriterMutex;
}

TSendResult TViewerWriter::Send(std::span<const uint8_t> record, const TPlan& plan) {
    if (!FAlive->IsSignalled()) return TSendResult::NoViewer;
    if (!FBuffer) FBuffer = TSharedMemory::Open(ViewerBufferName, kViewerBufferSize, true);
    if (!FBuffer) return TSendResult::NoViewer;

    if (!Acquired(FWriterMutex->Wait(1000))) return TSendResult::WriterBusy;
    TSendResult result = TSendResult::Delivered;
    // The four size bytes count too, so an empty record still sends one chunk.
    std::size_t remaining = record.size() + 4;
    std::size_t offset = 0;
    std::size_t chunks = 0;
    while (remaining > 0) {
        // Stops before the read event is waited for; with StopAfterRead the check below stops
        // after it was consumed. A number not below the record's chunk count has no effect, as the
        // loop ends first.
        if (chunks == plan.StopAfterChunks && !plan.StopAfterRead) {
            if (plan.DieThere) DieNow();
            result = TSendResult::Stopped;
            break;
        }
        if (FRead->Wait(500) != TWaitResult::wrSignalled) {
            result = TSendResult::NotAnswering;
            // Getting the exclusive mutex at once means no viewer holds it. Resetting the alive
            // event then lets the next Send return NoViewer without waiting.
            if (Acquired(FExclusive->Wait(0))) {
                FExclusive->Release();
                FAlive->Reset();
                result = TSendResult::ViewerGone;
            }
            break;
        }
        if (chunks == plan.StopAfterChunks) {
            if (plan.DieThere) DieNow();
            result = TSendResult::Stopped;
            break;
        }
        std::size_t chunk = std::min(remaining, kViewerBufferSize);
        std::size_t at = 0;
        // For 70000 bytes remaining starts at 70004: the first chunk carries 65532 and leaves 4468
        // for the second.
        if (offset == 0) {
            const auto size = static_cast<uint32_t>(record.size());
            const uint8_t sizeBytes[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
            FBuffer->Write(0, sizeBytes);
            at = 4;
            chunk -= 4;
            remaining -= 4;
        }
        FBuffer->Write(at, std::span<const uint8_t>(record.data() + offset, chunk));
        offset += chunk;
        remaining -= chunk;
        ++chunks;
        if (plan.ChunkDataBytes) plan.ChunkDataBytes->push_back(chunk);
        // Set only after the data is in place, or the viewer could read stale bytes.
        FWrite->Set();
        if (plan.AfterChunk) plan.AfterChunk(chunks);
    }
    FWriterMutex->Release();
    return result;
}

std::vector<uint8_t> MakeRecord(const TDebugMessage& message) {
    std::vector<uint8_t> record(DebugMessageRecordSize(message.Title.size(), message.Text.size()));
    WriteDebugMessageRecord(message, record.data());
    return record;
}

TDebugMessage MessageOfRecordSize(std::size_t recordSize, const std::u16string& title) {
    TDebugMessage message;
    message.Kind = 2;
    message.ProcessId = 4242;
    message.ThreadId = 4343;
    message.Module = 0x7FF612340000;
    message.Title = title;
    // recordSize must cover the overhead and the title, or the unsigned subtraction wraps.
    const std::size_t textChars = (recordSize - DebugMessageRecordOverhead - 2 * title.size()) / 2;
    // Lines of a report: CRLF ends, every line numbered, so a lost or doubled chunk shows.
    std::u16string text;
    for (int line = 0; text.size() < textChars; ++line) {
        const std::string number = std::to_string(line);
        text += u"line " + std::u16string(number.begin(), number.end()) + u": café €\r\n";
    }
    text.resize(textChars);
    message.Text = text;
    return message;
}

void ExpectMessageBlocks(const std::string& output, const std::vector<TDebugMessage>& messages) {
    static const std::regex time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");
    constexpr std::size_t kTimeLength = 23;
    std::size_t at = 0;
    for (const TDebugMessage& message : messages) {
        const std::string block = FormatMessageBlock(message, "");
        // Also keeps the substr calls below within the output.
        ASSERT_LE(at + kTimeLength, output.size()) << "no block for" << block.substr(0, block.find('\n'));
        EXPECT_TRUE(std::regex_match(output.substr(at, kTimeLength), time)) << output.substr(at, kTimeLength);
        // Compared as a whole; shown only up to the first difference, blocks may be long.
        const std::string got = output.substr(at + kTimeLength, block.size());
        if (got != block) {
            // Output cut short makes differ equal got.size(), which substr still accepts.
            const std::size_t differ = static_cast<std::size_t>(
                std::mismatch(got.begin(), got.end(), block.begin(), block.end()).first - got.begin());
            ADD_FAILURE() << "block of" << block.substr(0, block.find('\n')) << " differs at byte " << differ
                          << ": got \"" << got.substr(differ, 60) << "\", expected \"" << block.substr(differ, 60)
                          << "\"";
            return;
        }
        at += kTimeLength + block.size();
    }
    EXPECT_EQ(at, output.size()) << "more output than the blocks: " << output.substr(std::min(at, output.size()));
}

} // namespace Tessera::Tool::DebugView::Testing
