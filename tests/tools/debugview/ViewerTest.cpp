// The viewer's handling of outside bytes and its command line: chunks put
// together as a writer splits them, records that lie about their size, and
// the printed block.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ChunkAssembler.h"
#include "MessageBlock.h"
#include "ViewerOptions.h"
#include "ViewerWriter.h"

namespace {

using namespace Tessera::Tool::DebugView;
using namespace Tessera::Tool::DebugView::Testing;
using Varno::Common::DebugTools::ReadDebugMessageRecord;
using Varno::Common::DebugTools::TDebugMessage;

// The buffer fills a writer makes for record: the size, then the data, cut at bufferSize.
std::vector<std::vector<uint8_t>> WriterChunks(const std::vector<uint8_t>& record, std::size_t bufferSize) {
    std::vector<std::vector<uint8_t>> chunks;
    std::size_t offset = 0;
    bool first = true;
    // The test on first lets an empty record still produce one chunk, which carries the size 0 and
    // no data.
    while (first || offset < record.size()) {
        // Stale bytes of earlier chunks stay behind the data: the assembler must not take them.
        std::vector<uint8_t> buffer(bufferSize, 0xCC);
        std::size_t at = 0;
        if (first) {
            const auto size = static_cast<uint32_t>(record.size());
            // The size goes lowest byte first: 70000 is 0x00011170 and becomes 70 11 01 00.
            // bufferSize must therefore be at least 4.
            for (int i = 0; i < 4; ++i) buffer[at++] = static_cast<uint8_t>(size >> (8 * i));
        }
        // The first chunk has four bytes less room for data, since at is 4 there and 0 in the
        // others. The buffer is handed on at full size even when take is small.
        const std::size_t take = std::min(record.size() - offset, bufferSize - at);
        std::memcpy(buffer.data() + at, record.data() + offset, take);
        offset += take;
        first = false;
        chunks.push_back(std::move(buffer));
    }
    return chunks;
}

TEST(ChunkAssemblerTest, PutsRecordsTogetherAsWritersSplitThem) {
    struct TCase {
        std::size_t RecordSize;
        std::vector<std::size_t> ChunkDataBytes;
    };
    // The expected counts leave out the four size bytes. A buffer of 65536 thus carries 65532
    // bytes first and 65536 after that: 200000 - 65532 - 65536 - 65536 leaves 3396.
    const TCase cases[] = {
        {34, {34}},          // title "C", no text
        {65532, {65532}},    // exactly fills the first chunk
        {65534, {65532, 2}}, // two bytes more than the first chunk carries
        {70000, {65532, 4468}},
        {65532 + 65536, {65532, 65536}}, // the second chunk full to the last byte
        {200000, {65532, 65536, 65536, 3396}},
    };
    for (const TCase& testCase : cases) {
        SCOPED_TRACE(testCase.RecordSize);
        const std::vector<uint8_t> record = MakeRecord(MessageOfRecordSize(testCase.RecordSize, u"C"));
        // MessageOfRecordSize fills up with two-byte characters and rounds down, so a size it
        // cannot hit exactly would stop here instead of confusing the chunk counts.
        ASSERT_EQ(record.size(), testCase.RecordSize);
        TChunkAssembler assembler;
        std::vector<std::size_t> seen;
        TChunkOutcome outcome = TChunkOutcome::Partial;
        for (const auto& chunk : WriterChunks(record, kViewerBufferSize)) {
            // Checked before each chunk, so a record reported complete too early fails even if the
            // last outcome is right.
            ASSERT_EQ(outcome, TChunkOutcome::Partial);
            outcome = assembler.TakeChunk(chunk);
            seen.push_back(assembler.LastChunkDataBytes());
        }
        EXPECT_EQ(outcome, TChunkOutcome::Complete);
        EXPECT_EQ(seen, testCase.ChunkDataBytes);
        EXPECT_EQ(assembler.Record(), record);
        // Completing a record ends the message, yet its bytes stay readable through Record().
        EXPECT_FALSE(assembler.InMessage());
    }
}

TEST(ChunkAssemblerTest, StartsOverAfterAMessageAndAfterADroppedOne) {
    const std::vector<uint8_t> big = MakeRecord(MessageOfRecordSize(100, u"Big"));
    const std::vector<uint8_t> small = MakeRecord(MessageOfRecordSize(40, u"S"));
    TChunkAssembler assembler(48); // small buffers make every record several chunks
    const auto bigChunks = WriterChunks(big, 48);
    // 100 bytes go as 44 + 48 + 8.
    ASSERT_EQ(bigChunks.size(), 3u);
    // The writer of big dies after its first chunk: the viewer drops it, the next writer's record is whole.
    EXPECT_EQ(assembler.TakeChunk(bigChunks[0]), TChunkOutcome::Partial);
    EXPECT_TRUE(assembler.InMessage());
    assembler.DropMessage();
    EXPECT_FALSE(assembler.InMessage());
    TChunkOutcome outcome = TChunkOutcome::Partial;
    // The 40 bytes of small and its size fit into a single chunk. If the drop had left anything of
    // big behind, this chunk would be taken as more of big's data.
    for (const auto& chunk : WriterChunks(small, 48)) outcome = assembler.TakeChunk(chunk);
    ASSERT_EQ(outcome, TChunkOutcome::Complete);
    EXPECT_EQ(assembler.Record(), small);
    // ...and the one after it too.
    for (const auto& chunk : bigChunks) outcome = assembler.TakeChunk(chunk);
    ASSERT_EQ(outcome, TChunkOutcome::Complete);
    EXPECT_EQ(assembler.Record(), big);
}

TEST(ChunkAssemblerTest, PassesOverRecordsAboveTheLimitAndKeepsInStep) {
    const std::vector<uint8_t> big = MakeRecord(MessageOfRecordSize(300, u"Too big"));
    const std::vector<uint8_t> next = MakeRecord(MessageOfRecordSize(64, u"Next"));
    // Buffers of 64 bytes and a limit of 200: the 300 bytes of big arrive as 60 + 64 + 64 + 64 +
    // 48, and none of it may be kept.
    TChunkAssembler assembler(64, 200);
    const auto bigChunks = WriterChunks(big, 64);
    ASSERT_EQ(bigChunks.size(), 5u);
    for (std::size_t i = 0; i + 1 < bigChunks.size(); ++i)
        EXPECT_EQ(assembler.TakeChunk(bigChunks[i]), TChunkOutcome::Partial);
    // Skipped comes only with the last chunk. The assembler has to count the unwanted bytes to the
    // end, or it would read the middle of big as the size of a new record.
    EXPECT_EQ(assembler.TakeChunk(bigChunks.back()), TChunkOutcome::Skipped);
    EXPECT_TRUE(assembler.Record().empty());
    TChunkOutcome outcome = TChunkOutcome::Partial;
    for (const auto& chunk : WriterChunks(next, 64)) outcome = assembler.TakeChunk(chunk);
    EXPECT_EQ(outcome, TChunkOutcome::Complete);
    EXPECT_EQ(assembler.Record(), next);
}

TEST(ChunkAssemblerTest, ASizeOfFourGigabytesIsOnlyCounted) {
    // A hostile size must not make the viewer reserve memory for it.
    TChunkAssembler assembler;
    std::vector<uint8_t> buffer(kViewerBufferSize, 0);
    buffer[0] = buffer[1] = buffer[2] = buffer[3] = 0xFF;
    EXPECT_EQ(assembler.TakeChunk(buffer), TChunkOutcome::Partial);
    EXPECT_EQ(assembler.LastChunkDataBytes(), kViewerBufferSize - 4);
    EXPECT_TRUE(assembler.InMessage());
    // Looks at the capacity and not the size, because memory that is only reserved does not show
    // in the size.
    EXPECT_LT(assembler.Record().capacity(), kViewerBufferSize);
}

TEST(MessageBlockTest, PrintsHeaderTitleAndTextWithLfLineEnds) {
    TDebugMessage message;
    message.Kind = 7;
    message.ProcessId = 1234;
    message.ThreadId = 5678;
    struct TCase {
        std::u16string Title, Text;
        std::string Block;
    };
    // CR LF, a lone CR and a lone LF each end one line of the text, and a line end that closes the
    // text is not doubled. In the title every CR and LF turns into a space, so "two\r\nlines"
    // keeps two spaces and the header stays on one line. An empty title leaves no spaces behind
    // the thread number.
    const TCase cases[] = {
        {u"Instance info log", u"Instance shared procs are not obtained",
         "T  kind 7  process 1234  thread 5678  Instance info log\nInstance shared procs are not obtained\n\n"},
        {u"Raising exception", u"line 1\r\nline 2\r\n",
         "T  kind 7  process 1234  thread 5678  Raising exception\nline 1\nline 2\n\n"},
        {u"", u"a\rb\n\r\nc", "T  kind 7  process 1234  thread 5678\na\nb\n\nc\n\n"},
        {u"two\r\nlines", u"", "T  kind 7  process 1234  thread 5678  two  lines\n\n"},
        // UTF-16 to UTF-8, a pair as one character, a lone surrogate as U+FFFD.
        {u"caf\u00E9", u"\U0001F600 \xD800!",
         "T  kind 7  process 1234  thread 5678  caf\xC3\xA9\n\xF0\x9F\x98\x80 \xEF\xBF\xBD!\n\n"},
    };
    for (const TCase& testCase : cases) {
        message.Title = testCase.Title;
        message.Text = testCase.Text;
        EXPECT_EQ(FormatMessageBlock(message, "T"), testCase.Block);
    }
    // Kind is signed and must be printed with its minus. Only the start is compared, as title and
    // text are still those of the last case.
    message.Kind = -3;
    EXPECT_TRUE(FormatMessageBlock(message, "T").starts_with("T  kind -3  process"));
}

TEST(MessageBlockTest, LocalTimeIsIsoLikeWithMilliseconds) {
    const std::string text = LocalTimeText(std::chrono::system_clock::now());
    ASSERT_EQ(text.size(), 23u) << text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Here '0' stands for any digit; the other characters must match exactly at their places.
        // Ten characters of date, a space and twelve of time make the 23 asked for above.
        const char expected = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : i == 19 ? '.' : '0';
        if (expected == '0')
            EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
        else
            EXPECT_EQ(text[i], expected) << text;
    }
}

TEST(ViewerOptionsTest, ParsesEveryOption) {
    // Values are given both as a separate argument and behind "=", and both forms must work.
    const TViewerOptions options = ParseViewerCommandLine(
        {"--follow", "--count", "3", "--timeout=20", "--ready-file", "ready.txt", "--no-window"});
    EXPECT_TRUE(options.Follow);
    EXPECT_EQ(options.Count, 3u);
    EXPECT_EQ(options.TimeoutSeconds, 20u);
    EXPECT_EQ(options.ReadyFile, "ready.txt");
    EXPECT_FALSE(options.Window);
    EXPECT_FALSE(options.Help);

    const TViewerOptions defaults = ParseViewerCommandLine({});
    EXPECT_FALSE(defaults.Follow);
    // All three test as false when not given, so a caller can tell an absent option from a set
    // one.
    EXPECT_FALSE(defaults.Count || defaults.TimeoutSeconds || defaults.ReadyFile);
    EXPECT_TRUE(defaults.Window);
    EXPECT_TRUE(ParseViewerCommandLine({"-h"}).Help);
    EXPECT_TRUE(ParseViewerCommandLine({"--help"}).Help);
}

TEST(ViewerOptionsTest, RefusesWrongCommandLines) {
    // Covers zero, text, a negative number, a count above the limit, a number that does not fit 32
    // bits (99999999999), a unit behind the digits, an empty value, a value for a switch, an
    // unknown option and a stray operand.
    const std::vector<std::vector<std::string>> wrong = {
        {"--count"},       {"--count", "0"},    {"--count", "x"},
        {"--count", "-1"}, {"--count=1000001"}, {"--timeout", "99999999999"},
        {"--timeout=2s"},  {"--ready-file="},   {"--follow=yes"},
        {"--frobnicate"},  {"operand"},
    };
    for (const auto& arguments : wrong) {
        SCOPED_TRACE(arguments.front());
        EXPECT_THROW(ParseViewerCommandLine(arguments), Tessera::Tool::TUsageError);
    }
}

} // namespace
