/*
 * Checks the two memory streams: TCustomMemoryStream, which works inside a block the caller owns
 * and cannot enlarge it, and TMemoryStream, which allocates its own block and grows it. Contents
 * are compared byte by byte with a plain array or vector kept beside the stream. A small TStream
 * that takes a few bytes per write serves as the target for the copying loops, which must repeat
 * short writes and give up when nothing is accepted.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "foundation/streams/MemoryStream.h"
#include "ExpectThrow.h"

using namespace Varno::Common::Streams;

namespace {

// A stream that accepts at most a few bytes per write (or none) and records them.
class TTrickleStream final : public TStream {
public:
    explicit TTrickleStream(int32_t piece) : FPiece(piece) {}
    std::vector<uint8_t> Bytes;
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override {
        // With a piece of 7, a write of 20 records 7 bytes and returns 7; with a piece of 0 it
        // records nothing and returns 0.
        const int32_t n = std::min(count, FPiece);
        const auto* p = static_cast<const uint8_t*>(buffer);
        Bytes.insert(Bytes.end(), p, p + n);
        return n;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(Bytes.size()); }

private:
    int32_t FPiece;
};

} // namespace

TEST(CustomMemoryStream, ReadsWritesAndSeeksInsideTheCallersBlockOnly) {
    std::array<uint8_t, 8> block{1, 2, 3, 4, 5, 6, 7, 8};
    TCustomMemoryStream stream(block.data(), 8);
    EXPECT_EQ(stream.GetSize(), 8);

    uint8_t buffer[16] = {};
    EXPECT_EQ(stream.Seek(6, TSeekOrigin::soBeginning), 6);
    EXPECT_EQ(stream.Read(buffer, 16), 2); // only what is left
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(stream.Read(buffer, 16), 0);

    // Eight less three is offset 5, which leaves room for three of the four bytes written next.
    EXPECT_EQ(stream.Seek(-3, TSeekOrigin::soEnd), 5);
    const uint8_t data[4] = {0xA, 0xB, 0xC, 0xD};
    EXPECT_EQ(stream.Write(data, 4), 3); // never grows the block
    EXPECT_EQ((std::array<uint8_t, 8>{1, 2, 3, 4, 5, 0xA, 0xB, 0xC}), block);
    EXPECT_EQ(stream.GetSize(), 8);

    // Positions outside the block move nothing.
    stream.SetPosition(-1);
    EXPECT_EQ(stream.Read(buffer, 1), 0);
    EXPECT_EQ(stream.Write(data, 1), 0);
    stream.SetPosition(100);
    // A position past the end is kept as given and not pulled back; reads and writes there return
    // 0.
    EXPECT_EQ(stream.GetPosition(), 100);
    EXPECT_EQ(stream.Write(data, 1), 0);
}

TEST(CustomMemoryStream, SaveToStreamRepeatsPartialWritesAndFailsOnARefusingTarget) {
    std::vector<uint8_t> block(1000);
    // The values wrap after 255, so the block repeats every 256 bytes.
    std::iota(block.begin(), block.end(), 0);
    TCustomMemoryStream stream(block.data(), static_cast<int64_t>(block.size()));

    // 1000 is not a multiple of 7: it takes at least 143 writes, the last one shorter, so the end
    // of the loop is tested too.
    TTrickleStream trickle(7);
    stream.SaveToStream(trickle);
    EXPECT_EQ(trickle.Bytes, block);

    // A target that returns 0 must end the loop with an error, or the save would repeat for ever.
    TTrickleStream refusing(0);
    ASSERT_TRUE(TesseraTest::Throws<EWriteError>([&] { stream.SaveToStream(refusing); }, "Stream write error"));
}

TEST(MemoryStream, GrowsOnWriteAndSetSizeAndZeroFillsGaps) {
    TMemoryStream stream;
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_EQ(stream.GetMemory(), nullptr);

    const uint8_t data[3] = {9, 8, 7};
    // Four bytes past the start of an empty stream: the write of three makes the size 7 and the
    // gap of four must read as zeros.
    stream.SetPosition(4);
    EXPECT_EQ(stream.Write(data, 3), 3);
    EXPECT_EQ(stream.GetSize(), 7);
    const auto* bytes = static_cast<const uint8_t*>(stream.GetMemory());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 7), (std::vector<uint8_t>{0, 0, 0, 0, 9, 8, 7}));

    // Many small writes: the contents stay intact across reallocation.
    std::vector<uint8_t> expected(bytes, bytes + 7);
    for (int i = 0; i < 100000; ++i) {
        const uint8_t b = static_cast<uint8_t>(i * 31);
        stream.WriteBuffer(&b, 1);
        expected.push_back(b);
    }
    // Growing may have moved the block, so the pointer taken before the loop can no longer be
    // used.
    bytes = static_cast<const uint8_t*>(stream.GetMemory());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + stream.GetSize()), expected);

    stream.SetSize(2);
    EXPECT_EQ(stream.GetPosition(), 2);
    // Offset 4 held the 9 written at the start. Cutting to 2 and growing to 5 brings that offset
    // back, and it must now be 0, not the old byte.
    stream.SetSize(5);
    bytes = static_cast<const uint8_t*>(stream.GetMemory());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), (std::vector<uint8_t>{0, 0, 0, 0, 0}));
    EXPECT_THROW(stream.SetSize(-1), EStreamError);

    stream.Clear();
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_EQ(stream.GetPosition(), 0);
}

TEST(MemoryStream, ReadBufferAndCopyFrom) {
    TMemoryStream source;
    std::vector<uint8_t> data(3000000);
    // The i / 251 term shifts the pattern as it goes; i * 7 alone repeats every 256 bytes and
    // would hide a buffer copied twice or out of order.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    source.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));

    // CopyFrom with count 0 copies everything from the beginning, in several buffers.
    TMemoryStream target;
    // The source stands at its end after the write, so a copy that began at the current position
    // would find nothing.
    EXPECT_EQ(target.CopyFrom(source, 0), static_cast<int64_t>(data.size()));
    const auto* bytes = static_cast<const uint8_t*>(target.GetMemory());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + target.GetSize()), data);

    // A positive count copies from the current position.
    source.SetPosition(10);
    TMemoryStream part;
    EXPECT_EQ(part.CopyFrom(source, 5), 5);
    EXPECT_EQ(0, std::memcmp(part.GetMemory(), data.data() + 10, 5));

    // Reading past the end.
    source.SetPosition(source.GetSize() - 2);
    uint8_t buffer[4];
    // Two bytes are left and four are asked for: ReadBuffer raises where Read would return the
    // shorter count.
    ASSERT_TRUE(TesseraTest::Throws<EReadError>([&] { source.ReadBuffer(buffer, 4); }, "Stream read error"));

    TMemoryStream loaded;
    // The target also stands at its end, so this load has to start from the beginning of the
    // stream by itself.
    loaded.LoadFromStream(target);
    EXPECT_EQ(loaded.GetPosition(), 0);
    EXPECT_EQ(loaded.GetSize(), target.GetSize());
}
