/*
 * Checks which deflate block type WriteBlock picks and how it cuts stored data. LiteralBlock turns
 * the input into literal symbols and writes one final block through a TBitWriter into a vector;
 * the tests then read the header bits directly and have zlib unpack the result.
 */
#include "raster/deflate/BlockWriter.h"

#include "InflateHelper.h"
#include "TestInputs.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace Varno::Common::Deflate {
namespace {

// Raw deflate (no zlib wrapping) through zlib's inflate.
std::vector<uint8_t> InflateRaw(const std::vector<uint8_t>& compressed, size_t expectedSize) {
    z_stream z{};
    // Negative window bits tell zlib to expect raw deflate data without header or checksum.
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    // The spare bytes let output that is too long show up as a wrong size.
    std::vector<uint8_t> out(expectedSize + 16);
    z.next_in = const_cast<Bytef*>(compressed.data());
    z.avail_in = uInt(compressed.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    EXPECT_EQ(status, Z_STREAM_END) << (z.msg ? z.msg : "");
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// One final block of literals only, written by WriteBlock.
std::vector<uint8_t> LiteralBlock(const std::vector<uint8_t>& input) {
    std::vector<uint32_t> data(input.size() + 1);
    TBlockSymbols symbols;
    symbols.Data = data.data();
    symbols.Capacity = data.size();
    for (uint8_t b : input) symbols.AddLiteral(b);
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(64 << 10);
    TBitWriter writer(Testing::AppendTo, &out, buffer.data(), buffer.size());
    WriteBlock(writer, symbols, input.data(), input.size(), true);
    // The last block may end inside a byte, so it is padded to a whole byte before the buffer is
    // handed on.
    writer.AlignToByte();
    writer.Drain();
    return out;
}

TEST(BlockWriter, ChoosesTheShortestBlockType) {
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Input;
        int BlockType; // 0 stored, 1 fixed, 2 dynamic
    };
    // For three letters, fixed codes need 3 + 3 * 8 + 7 = 34 bits, or 5 bytes, against 8 bytes
    // stored.
    const TCase cases[] = {
        {"empty", {}, 1},
        {"a few letters", {'a', 'b', 'c'}, 1},
        {"random bytes", Testing::RandomBytes(5000, 1), 0},
        {"skewed bytes", Testing::SkewedBytes(5000, 2), 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> out = LiteralBlock(c.Input);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0] & 1, 1) << "final bit";
        // Deflate fills bytes from the lowest bit: bit 0 is the final flag, bits 1 and 2 the type.
        EXPECT_EQ((out[0] >> 1) & 3, c.BlockType);
        EXPECT_EQ(InflateRaw(out, c.Input.size()), c.Input);
    }
}

TEST(BlockWriter, StoredBlocksAreCutAt65535Bytes) {
    // 150,000 incompressible bytes in one block: three stored blocks, only the last final.
    const std::vector<uint8_t> input = Testing::RandomBytes(150000, 3);
    const std::vector<uint8_t> out = LiteralBlock(input);
    // Each stored block costs 5 bytes: the header bits padded to one byte, then a 2-byte length
    // and its complement.
    EXPECT_EQ(out.size(), input.size() + 3 * 5);
    EXPECT_EQ(out[0], 0x00); // not final, stored
    EXPECT_EQ(out[1] | out[2] << 8, 65535);
    EXPECT_EQ(out[3] | out[4] << 8, 0);
    EXPECT_EQ(out[5 + 65535], 0x00);
    EXPECT_EQ(out[2 * (5 + 65535)], 0x01); // final, stored
    // The remainder is 150000 - 131070 = 18930 bytes, stored low byte first.
    EXPECT_EQ(out[2 * (5 + 65535) + 1] | out[2 * (5 + 65535) + 2] << 8, 150000 - 2 * 65535);
    EXPECT_EQ(InflateRaw(out, input.size()), input);
}

} // namespace
} // namespace Varno::Common::Deflate
