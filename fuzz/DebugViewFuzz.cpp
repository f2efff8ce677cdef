// The debug viewer's reading of outside bytes: buffer fills put together
// into records by TChunkAssembler, then ReadDebugMessageRecord and the
// printed block. Input: buffer size (1 byte: 0 = the real 65,536, else 4 + n),
// record limit (1 byte: 255 = the real one, else 8 * n), then events: a byte
// below 0xF0 is a Write signal with the next buffer-size bytes as the buffer
// (zero-padded at the end of the input), 0xF0 and above a writer gone in the
// middle of a message. Whatever the bytes say, the assembler hands out
// exactly the record bytes the chunks carried, never more than a size
// announced, and a record that reads as a message is one the writer makes
// byte for byte; its block is valid UTF-8.

#include <algorithm>
#include <cstring>
#include <vector>

#include "ChunkAssembler.h"
#include "FuzzSupport.h"
#include "MessageBlock.h"
#include "diagnostics/channel/DebugMessageRecord.h"
#include "foundation/strings/Utf16.h"

using Tessera::Fuzz::Require;
using namespace Tessera::Tool::DebugView;
using namespace Varno::Common::DebugTools;

namespace {

void CheckRecord(const std::vector<uint8_t>& record) {
    const std::optional<TDebugMessage> message = ReadDebugMessageRecord(record);
    if (!message) return;
    Require(DebugMessageRecordSize(message->Title.size(), message->Text.size()) == record.size(),
            "a message's record is exactly its size");
    std::vector<uint8_t> again(record.size());
    WriteDebugMessageRecord(*message, again.data());
    Require(again == record, "a record that reads as a message is written back byte for byte");
    const std::string block = FormatMessageBlock(*message, "T");
    std::u16string ignored;
    Require(Varno::Common::Strings::Utf8ToUtf16Strict(block, ignored) == Varno::Common::Strings::kValidUtf8,
            "the printed block is valid UTF-8");
    Require(block.starts_with("T  kind ") && block.ends_with("\n\n"), "a block is a header, the text and a blank line");
    Require(block.find('\r') == std::string::npos, "no CR is printed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tessera::Fuzz::TFuzzInput input(data, size);
    const uint8_t bufferChoice = input.TakeByte();
    const uint8_t limitChoice = input.TakeByte();
    const std::size_t bufferSize = bufferChoice == 0 ? kViewerBufferSize : 4u + bufferChoice;
    const std::size_t limit = limitChoice == 255 ? kMaxRecordSize : 8u * limitChoice;
    TChunkAssembler assembler(bufferSize, limit);

    // What the chunks carried, kept the plain way.
    std::vector<uint8_t> expected;
    std::size_t announced = 0, remaining = 0;
    std::vector<uint8_t> buffer(bufferSize);
    const uint8_t* at = input.Rest();
    const uint8_t* const end = at + input.RestSize();
    while (at < end) {
        const uint8_t event = *at++;
        if (event >= 0xF0) {
            assembler.DropMessage();
            Require(!assembler.InMessage(), "a dropped message is over");
            remaining = 0;
            continue;
        }
        const std::size_t copied = std::min<std::size_t>(bufferSize, static_cast<std::size_t>(end - at));
        std::fill(buffer.begin(), buffer.end(), uint8_t{0});
        std::memcpy(buffer.data(), at, copied);
        at += copied;

        std::size_t dataAt = 0;
        if (remaining == 0) {
            announced = static_cast<std::size_t>(buffer[0]) | static_cast<std::size_t>(buffer[1]) << 8 |
                        static_cast<std::size_t>(buffer[2]) << 16 | static_cast<std::size_t>(buffer[3]) << 24;
            remaining = announced;
            expected.clear();
            dataAt = 4;
        }
        const std::size_t take = std::min(remaining, bufferSize - dataAt);
        if (announced <= limit)
            expected.insert(expected.end(), buffer.begin() + dataAt, buffer.begin() + dataAt + take);
        remaining -= take;

        const TChunkOutcome outcome = assembler.TakeChunk(buffer);
        Require(assembler.LastChunkDataBytes() == take, "a chunk carries min(remaining, room) record bytes");
        Require(assembler.InMessage() == (remaining > 0), "a message ends when its announced bytes are in");
        if (remaining > 0) {
            Require(outcome == TChunkOutcome::Partial, "a message in progress is partial");
        } else if (announced > limit) {
            Require(outcome == TChunkOutcome::Skipped, "a record above the limit is passed over");
            Require(assembler.Record().empty(), "nothing of a passed-over record is kept");
        } else {
            Require(outcome == TChunkOutcome::Complete, "a record within the limit completes");
            Require(assembler.Record() == expected, "the record is exactly the bytes the chunks carried");
            CheckRecord(assembler.Record());
        }
    }
    return 0;
}
