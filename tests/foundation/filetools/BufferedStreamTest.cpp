/*
 * Exercises a buffered stream over memory streams, first with long random runs and then with small
 * cases whose numbers are fixed. RunModel applies one operation to the buffered stream and to a
 * plain memory stream and compares the two, while a table of flags tells which bytes have a known
 * value. The later tests pin what the model leaves open: seeks outside the content, the time of
 * write-back, ownership, failed allocations and failed writes. A counting stream under the buffer
 * shows which calls reach it. Data usually sits in the buffer until ReleaseBuffer or destruction,
 * so tests look at the underlying stream after one of these.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "foundation/core/Exception.h"
#include "foundation/filetools/BufferedStream.h"
#include "foundation/streams/MemoryStream.h"
#include "foundation/structures/BlockMemory.h"
#include "ExpectThrow.h"

using Varno::Common::EOutOfMemory;
using Varno::Common::FileTools::TBufferedStream;
using Varno::Common::FileTools::TStreamOwnership;
using Varno::Common::Streams::EStreamError;
using Varno::Common::Streams::TMemoryStream;
using Varno::Common::Streams::TSeekOrigin;
using Varno::Common::Streams::TStream;

namespace {

// The step of 7 shares no factor with 256, so the pattern repeats only after 256 bytes and a block
// displaced by a few bytes compares unequal. Bytes(3, 1) gives 1, 8, 15; large values wrap around
// in the cast.
std::vector<uint8_t> Bytes(std::size_t count, uint8_t seed) {
    std::vector<uint8_t> data(count);
    for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(seed + i * 7);
    return data;
}

// Copies straight from the stream's memory instead of reading, so the position that tests check
// afterwards stays where it was.
std::vector<uint8_t> Contents(TMemoryStream& stream) {
    const auto* p = static_cast<const uint8_t*>(stream.GetMemory());
    return std::vector<uint8_t>(p, p + stream.GetSize());
}

// One run of RunModel. MaxTransfer bounds a single read or write and also how far one size change
// may grow the stream; Seed fixes the random sequence, so a failing run can be repeated.
struct TModelConfig {
    int32_t MinBufferSize;
    int32_t MaxBufferSize;
    int MaxTransfer;
    int Steps;
    uint32_t Seed;
};

// Runs the same random reads, writes, seeks, size changes and buffer
// releases on a buffered stream over a memory stream and on a plain memory
// stream; position, size, read counts and the bytes read must agree after
// every step. Bytes that a size increase brings in are not fixed by either
// stream's contract (the buffered one may show what the underlying stream
// held there before), so reads compare only bytes written since.
void RunModel(const TModelConfig& config) {
    std::mt19937 random(config.Seed);
    TMemoryStream model;
    TMemoryStream underlying;
    // One flag per byte of the stream, true once a write has given that byte a value. Its length
    // follows the model's size, so it can be indexed with any offset a read returns.
    std::vector<bool> defined;
    {
        // The inner block ends this stream's life before the final comparison, so the destructor's
        // work is covered too. With soReference the underlying stream outlives it and can still be
        // examined.
        TBufferedStream buffered(&underlying, TStreamOwnership::soReference);
        buffered.SetMinBufferSize(config.MinBufferSize);
        buffered.SetMaxBufferSize(config.MaxBufferSize);
        // Both bounds are included. Every draw comes from the one generator, so adding or
        // reordering a draw changes all operations that follow it.
        const auto pick = [&](int64_t low, int64_t high) {
            return std::uniform_int_distribution<int64_t>(low, high)(random);
        };
        for (int step = 0; step < config.Steps; ++step) {
            // Taken before the operation: the cases below need the offset where this step's bytes
            // start, and the calls themselves move the position.
            const int64_t size = model.GetSize();
            const int64_t position = model.GetPosition();
            // Out of ten draws three write, three read, two seek, one changes the size and one may
            // release the buffer.
            switch (pick(0, 9)) {
            case 0:
            case 1:
            case 2: {
                std::vector<uint8_t> data =
                    Bytes(static_cast<std::size_t>(pick(0, config.MaxTransfer)), static_cast<uint8_t>(step));
                const auto count = static_cast<int32_t>(data.size());
                ASSERT_EQ(buffered.Write(data.data(), count), model.Write(data.data(), count)) << "step " << step;
                // Only a write past the end lengthens the table; one inside the content must not
                // cut off the flags behind it.
                if (defined.size() < static_cast<std::size_t>(position + count))
                    defined.resize(static_cast<std::size_t>(position + count), false);
                for (int32_t i = 0; i < count; ++i) defined[static_cast<std::size_t>(position + i)] = true;
                break;
            }
            case 3:
            case 4:
            case 5: {
                const auto count = static_cast<int32_t>(pick(0, config.MaxTransfer));
                std::vector<uint8_t> expected(static_cast<std::size_t>(count)), actual(static_cast<std::size_t>(count));
                // The model's count is the reference. It falls short of the request near the end,
                // and only those n bytes are compared.
                const int32_t n = model.Read(expected.data(), count);
                ASSERT_EQ(buffered.Read(actual.data(), count), n) << "step " << step;
                for (int32_t i = 0; i < n; ++i) {
                    if (defined[static_cast<std::size_t>(position + i)]) {
                        ASSERT_EQ(actual[i], expected[i]) << "step " << step << " offset " << position + i;
                    }
                }
                break;
            }
            case 6:
            case 7: {
                const auto origin = static_cast<TSeekOrigin>(pick(0, 2));
                const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                                     : origin == TSeekOrigin::soCurrent ? position
                                                                        : size;
                // Picks a target within 0 to size and turns it into an offset from the chosen
                // origin. With size 100, position 40 and target 70 that is 70 from the beginning,
                // 30 from the current position or -30 from the end. Targets outside the content
                // are left to SeekCannotPassTheSize.
                const int64_t offset = pick(0, size) - base;
                ASSERT_EQ(buffered.Seek(offset, origin), model.Seek(offset, origin)) << "step " << step;
                break;
            }
            case 8: {
                const int64_t newSize = pick(0, size + config.MaxTransfer);
                buffered.SetSize(newSize);
                model.SetSize(newSize);
                // Shrinking drops the flags of the bytes cut off, so if a later step grows the
                // stream again they count as unknown, even if old data shows up there.
                defined.resize(static_cast<std::size_t>(newSize), false);
                break;
            }
            default:
                // One in four of these draws, or about one step in forty, so buffers live long
                // enough to fill and move between releases.
                if (pick(0, 3) == 0) buffered.ReleaseBuffer();
                break;
            }
            ASSERT_EQ(buffered.GetSize(), model.GetSize()) << "step " << step;
            ASSERT_EQ(buffered.GetPosition(), model.GetPosition()) << "step " << step;
        }
        buffered.ReleaseBuffer();
        // After a release the underlying stream must match in position as well as in size, since
        // its owner may go on using it directly.
        ASSERT_EQ(underlying.GetSize(), model.GetSize());
        ASSERT_EQ(underlying.GetPosition(), model.GetPosition());
    }
    const std::vector<uint8_t> expected = Contents(model);
    const std::vector<uint8_t> actual = Contents(underlying);
    ASSERT_EQ(actual.size(), expected.size());
    // Bytes that were only brought in by a size change are skipped here as well, for the same
    // reason as in the reads.
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (defined[i]) {
            ASSERT_EQ(actual[i], expected[i]) << "offset " << i;
        }
}

} // namespace

TEST(BufferedStream, AgreesWithAMemoryStreamUnderRandomOperations) {
    const TModelConfig configs[] = {
        {16, 64, 100, 4000, 1},          // a tiny buffer: moves and flushes all the time
        {16, 64, 10, 4000, 2},           // transfers smaller than the buffer
        {1024, 4096, 3000, 3000, 3},     // transfers larger than the buffer
        {1024, 0x400000, 5000, 2000, 4}, // the defaults: the buffer holds everything
    };
    for (const TModelConfig& config : configs) {
        SCOPED_TRACE("seed " + std::to_string(config.Seed));
        RunModel(config);
        // A failed ASSERT inside RunModel returns from that function only. Without this check the
        // remaining configurations would run on and bury the first failure.
        if (HasFatalFailure()) return;
    }
}

TEST(BufferedStream, SeekCannotPassTheSize) {
    TMemoryStream underlying;
    const std::vector<uint8_t> data = Bytes(100, 1);
    underlying.WriteBuffer(data.data(), 100);
    TBufferedStream buffered(&underlying, TStreamOwnership::soReference);
    EXPECT_EQ(buffered.GetSize(), 100);
    EXPECT_EQ(buffered.GetPosition(), 100); // starts where the underlying stream is
    EXPECT_EQ(buffered.Seek(500, TSeekOrigin::soBeginning), 100);
    // One past the end would be 101 and is held at 100. The two seeks after it count from there:
    // 100 - 30 = 70, then from the size 100 - 10 = 90.
    EXPECT_EQ(buffered.Seek(1, TSeekOrigin::soEnd), 100);
    EXPECT_EQ(buffered.Seek(-30, TSeekOrigin::soCurrent), 70);
    EXPECT_EQ(buffered.Seek(-10, TSeekOrigin::soEnd), 90);
    // Not clamped below 0, but nothing can be read or written there.
    EXPECT_EQ(buffered.Seek(-5, TSeekOrigin::soBeginning), -5);
    uint8_t byte = 0;
    EXPECT_EQ(buffered.Read(&byte, 1), 0);
    EXPECT_EQ(buffered.Write(&byte, 1), 0);
}

TEST(BufferedStream, WritesStayInTheBufferUntilReleased) {
    TMemoryStream underlying;
    TBufferedStream buffered(&underlying, TStreamOwnership::soReference);
    const std::vector<uint8_t> data = Bytes(3000, 9);
    buffered.WriteBuffer(data.data(), 3000);
    // 3,000 bytes fit below the maximum buffer size, so nothing has had to leave the buffer yet.
    EXPECT_EQ(underlying.GetSize(), 0);
    EXPECT_EQ(buffered.GetBufferSize(), 4096); // 1,024 doubled until it holds 3,000
    buffered.ReleaseBuffer();
    EXPECT_EQ(buffered.GetBufferSize(), 0);
    EXPECT_EQ(Contents(underlying), data);
    EXPECT_EQ(underlying.GetPosition(), 3000);
}

TEST(BufferedStream, DestructionWritesBackOnlyWithFlushOnDestroy) {
    const std::vector<uint8_t> data = Bytes(10, 3);
    TMemoryStream kept;
    {
        TBufferedStream buffered(&kept, TStreamOwnership::soReference);
        buffered.WriteBuffer(data.data(), 10);
        // Moves away from the end of the data so that the check below can tell a restored
        // position, 4, from one merely left behind by writing the 10 bytes.
        buffered.Seek(4, TSeekOrigin::soBeginning);
    }
    EXPECT_EQ(Contents(kept), data);
    EXPECT_EQ(kept.GetPosition(), 4);

    TMemoryStream dropped;
    {
        TBufferedStream buffered(&dropped, TStreamOwnership::soReference);
        // With the flag off, data still in the buffer is discarded at destruction and the
        // underlying stream stays empty.
        buffered.SetFlushOnDestroy(false);
        buffered.WriteBuffer(data.data(), 10);
    }
    EXPECT_EQ(dropped.GetSize(), 0);
}

TEST(BufferedStream, OwnedStreamsAreFreedWithTheBuffer) {
    // Under the sanitizers a leak or a double free of the owned stream shows here.
    auto owned = std::make_unique<TMemoryStream>();
    TBufferedStream buffered(std::move(owned));
    const std::vector<uint8_t> data = Bytes(5000, 4);
    buffered.WriteBuffer(data.data(), 5000);
    ASSERT_NE(buffered.GetStream(), nullptr);
    // Ownership covers the stream's lifetime only: releasing the buffer writes the data out and
    // leaves the owned stream in place, still reachable through GetStream.
    buffered.ReleaseBuffer();
    EXPECT_EQ(buffered.GetStream()->GetSize(), 5000);
}

TEST(BufferedStream, WithoutAStreamDataThatMustLeaveTheBufferOverflows) {
    TBufferedStream buffered(nullptr, TStreamOwnership::soReference);
    // The limit equals the data written, so the buffer can be filled to the last byte and a single
    // further byte forces something out.
    buffered.SetMaxBufferSize(4096);
    const std::vector<uint8_t> data = Bytes(4096, 5);
    EXPECT_EQ(buffered.Write(data.data(), 4096), 4096);
    std::vector<uint8_t> back(4096);
    buffered.SetPosition(0);
    EXPECT_EQ(buffered.Read(back.data(), 4096), 4096);
    EXPECT_EQ(back, data);
    buffered.Seek(0, TSeekOrigin::soEnd);
    ASSERT_TRUE(TesseraTest::Throws<EStreamError>([&] { buffered.Write(data.data(), 1); }, "Buffer overflow."));
    buffered.ReleaseBuffer(); // nothing to release into: a no-op
    // The buffer keeps its size because it holds the only copy of the data.
    EXPECT_EQ(buffered.GetBufferSize(), 4096);
}

TEST(BufferedStream, OutOfMemoryKeepsTheBuffer) {
    TMemoryStream underlying;
    TBufferedStream buffered(&underlying, TStreamOwnership::soReference);
    const std::vector<uint8_t> data = Bytes(1000, 6);
    buffered.WriteBuffer(data.data(), 1000);
    // Makes every block reallocation fail. The hook is shared by the whole process, so the
    // previous one is kept and put back below; the check in between is an EXPECT, which lets the
    // test go on to that line even when it fails.
    const auto previous =
        Varno::Common::Structures::SetBlockReallocator([](void*, std::size_t) -> void* { return nullptr; });
    EXPECT_TRUE(TesseraTest::Throws<EOutOfMemory>(
        [&] {
            buffered.Write(data.data(), 1000); // needs 2,000 bytes of buffer
        },
        "Out of memory in buffered stream, CheckBufferSize (BufferSize 2048)."));
    Varno::Common::Structures::SetBlockReallocator(previous);
    // The failed growth from 1,024 to 2,048 must leave the old block and its 1,000 bytes usable,
    // which the release then proves by writing them out.
    EXPECT_EQ(buffered.GetBufferSize(), 1024);
    EXPECT_EQ(buffered.GetSize(), 1000);
    buffered.ReleaseBuffer();
    EXPECT_EQ(Contents(underlying), data);
}

TEST(BufferedStream, AGrownStreamReadsZerosBeyondTheUnderlyingEnd) {
    TMemoryStream underlying;
    const std::vector<uint8_t> data = Bytes(8, 7);
    underlying.WriteBuffer(data.data(), 8);
    TBufferedStream buffered(&underlying, TStreamOwnership::soReference);
    buffered.SetSize(20);
    buffered.SetPosition(0);
    // Filled with 0xEE so that the zeros found at offsets 8 to 19 must have come from the read and
    // not from the vector. RunModel skips such bytes; here the underlying stream has not held
    // anything there.
    std::vector<uint8_t> back(20, 0xEE);
    ASSERT_EQ(buffered.Read(back.data(), 20), 20);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
    for (int i = 8; i < 20; ++i) EXPECT_EQ(back[i], 0) << i;
}

namespace {

// A memory stream that counts the calls a buffered stream makes on it and
// can take a write in part and then fail.
class TCountingStream final : public TStream {
public:
    // Tests prepare and inspect this stream directly, which leaves the counters untouched.
    TMemoryStream Inner;
    int Seeks = 0;
    int SizeChanges = 0;
    int Writes = 0;
    int FailingWrite = 0; // > 0: the write of that number takes 3 bytes, the next one raises

    int32_t Read(void* buffer, int32_t count) override { return Inner.Read(buffer, count); }
    int32_t Write(const void* buffer, int32_t count) override {
        // Counted before the comparison, so write numbers start at 1. With FailingWrite at 1 the
        // first call takes at most 3 bytes, the second raises, and from the third on writes pass
        // through again.
        ++Writes;
        if (FailingWrite > 0 && Writes == FailingWrite) return Inner.Write(buffer, std::min(count, 3));
        if (FailingWrite > 0 && Writes == FailingWrite + 1) throw EStreamError("disk full");
        return Inner.Write(buffer, count);
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        ++Seeks;
        return Inner.Seek(offset, origin);
    }
    void SetSize(int64_t size) override {
        ++SizeChanges;
        Inner.SetSize(size);
    }
};

} // namespace

// The underlying stream is asked where it stands only when this stream cannot
// know: a stream written front to back costs its writes alone.
TEST(BufferedStream, AStreamWrittenFrontToBackCostsItsWritesAlone) {
    auto counting = std::make_unique<TCountingStream>();
    // Taken before the pointer is moved into the buffered stream, which owns the object from then
    // on; the reference holds as long as that stream lives.
    TCountingStream& underlying = *counting;
    std::unique_ptr<TBufferedStream> buffered = TBufferedStream::OverNewStream(std::move(counting));
    buffered->SetMinBufferSize(16);
    buffered->SetMaxBufferSize(16);
    const std::vector<uint8_t> data = Bytes(100, 8);
    // Pieces of 7 do not divide the buffer of 16, so some straddle a block: the third covers
    // offsets 14 to 20. The last piece, at 98, has 2 bytes.
    for (std::size_t i = 0; i < data.size(); i += 7)
        buffered->WriteBuffer(data.data() + i, static_cast<int64_t>(std::min<std::size_t>(7, data.size() - i)));
    buffered->ReleaseBuffer();
    EXPECT_EQ(underlying.Writes, 7); // six full blocks of 16 and the last 4 bytes
    EXPECT_EQ(underlying.Seeks, 0);
    EXPECT_EQ(underlying.SizeChanges, 0);
    EXPECT_EQ(Contents(underlying.Inner), data);

    // Over a stream that has content, it is asked once, when the buffered stream starts.
    TCountingStream existing;
    existing.Inner.WriteBuffer(data.data(), 10);
    {
        TBufferedStream over(&existing, TStreamOwnership::soReference);
        // Sampled after construction, so the check below covers only the writing and the release.
        const int asked = existing.Seeks;
        over.WriteBuffer(data.data(), 50);
        over.ReleaseBuffer();
        EXPECT_EQ(existing.Seeks, asked);
    }
    // The 10 bytes already there plus 50 written behind them: the buffered stream started at the
    // underlying position, not at 0.
    EXPECT_EQ(existing.Inner.GetSize(), 60);
}

TEST(BufferedStream, AWriteThatFailsPartWayIsRetriedAtTheRightPlace) {
    auto counting = std::make_unique<TCountingStream>();
    TCountingStream& underlying = *counting;
    underlying.FailingWrite = 1;
    std::unique_ptr<TBufferedStream> buffered = TBufferedStream::OverNewStream(std::move(counting));
    buffered->SetMinBufferSize(16);
    buffered->SetMaxBufferSize(16);
    const std::vector<uint8_t> data = Bytes(20, 9);
    // Exactly fills the buffer without a flush; the next write has to make room and so meets the
    // failure.
    buffered->WriteBuffer(data.data(), 16);
    EXPECT_THROW(buffered->WriteBuffer(data.data() + 16, 4), EStreamError); // the flush fails after 3 bytes
    EXPECT_EQ(underlying.Inner.GetPosition(), 3);
    // Sets the position explicitly, so the retry does not depend on where the failed write left
    // it.
    buffered->SetPosition(16);
    buffered->WriteBuffer(data.data() + 16, 4);
    buffered->ReleaseBuffer();
    EXPECT_EQ(Contents(underlying.Inner), data); // the block written again from its start, not after the 3 bytes
}
