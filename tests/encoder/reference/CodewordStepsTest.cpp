// TEncoder's codeword steps on their own: padding, block sizes from the
// totals, interleaving with the blocks' error correction, and the error flag
// on inconsistent inputs.

#include <gtest/gtest.h>

#include "encoder/Encoder.h"
#include "encoder/reference/BitArray.h"

using namespace Varno::Common::QRCode;

namespace {

TByteArray Hex(std::initializer_list<int> bytes) { return TByteArray(bytes.begin(), bytes.end()); }

} // namespace

TEST(Codewords, PadToCapacity) {
    TEncoder encoder;
    TBitArray bits;
    bits.AppendBits(0b1011, 4);
    // The four data bits gain four zero bits and become 0xB0. The three codewords still free then
    // alternate 0xEC and 0x11, starting with 0xEC.
    encoder.PadToCapacity(4, bits);
    TByteArray b(4);
    bits.ToBytes(0, b, 0, 4);
    EXPECT_EQ(b, Hex({0xB0, 0xEC, 0x11, 0xEC}));
    EXPECT_FALSE(encoder.EncoderError());
    TBitArray tooLong;
    // One bit more than the 16 that two codewords hold: the flag is raised and the bits keep their
    // length.
    tooLong.AppendBits(0, 17);
    encoder.PadToCapacity(2, tooLong);
    EXPECT_TRUE(encoder.EncoderError());
    EXPECT_EQ(tooLong.GetSize(), 17);
}

TEST(Codewords, BlockSizesFromTheTotals) {
    TEncoder encoder;
    // 274 data codewords over 4 blocks give 68 each with 2 left over, so the last two blocks (ids
    // 2 and 3) take 69. Each block has (346 - 274) / 4 = 18 EC codewords. Likewise 2956 = 25 * 118
    // + 6, so the longer blocks start at id 19.
    struct Case {
        int32_t total, data, blocks, id, d, e;
    } cases[] = {
        {26, 19, 1, 0, 19, 7},         {346, 274, 4, 0, 68, 18}, {346, 274, 4, 1, 68, 18},
        {346, 274, 4, 2, 69, 18},      {346, 274, 4, 3, 69, 18}, {3706, 2956, 25, 18, 118, 30},
        {3706, 2956, 25, 19, 119, 30},
    };
    for (auto c : cases) {
        int32_t d = 0, e = 0;
        ASSERT_TRUE(encoder.BlockSizes(c.total, c.data, c.blocks, c.id, d, e));
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(e, c.e);
    }
    EXPECT_FALSE(encoder.EncoderError());
    int32_t d = 0, e = 0;
    // Block ids count from 0, so 4 is one past the last of four blocks.
    EXPECT_FALSE(encoder.BlockSizes(346, 274, 4, 4, d, e));
    EXPECT_TRUE(encoder.EncoderError());
    // Totals whose data codewords do not split as the blocks say: 16 + 16 + 17 = 49, not 50.
    TEncoder uneven;
    TBitArray fifty, result;
    // The stream holds exactly the 50 data codewords announced, so its length is not what raises
    // the flag.
    for (int32_t i = 0; i < 50; ++i) fifty.AppendBits(0, 8);
    uneven.InterleaveBlocks(fifty, 100, 50, 3, result);
    EXPECT_TRUE(uneven.EncoderError());
}

// Version 10: blocks of 68, 68, 69, 69 data codewords and 18 EC codewords each.
TEST(Codewords, Version10Interleave) {
    TBitArray data;
    for (int32_t i = 0; i < 274; ++i) data.AppendBits(i & 0xFF, 8);
    TEncoder encoder;
    TBitArray result;
    encoder.InterleaveBlocks(data, 346, 274, 4, result);
    ASSERT_FALSE(encoder.EncoderError());
    ASSERT_EQ(result.GetSizeInBytes(), 346);
    TByteArray s(346);
    result.ToBytes(0, s, 0, 346);
    // Offsets of the blocks in the data, the running sums of 68, 68 and 69.
    const int32_t starts[4] = {0, 68, 136, 205};
    for (int32_t k = 0; k < 68; ++k)
        for (int32_t b = 0; b < 4; ++b) ASSERT_EQ(s[4 * k + b], (starts[b] + k) & 0xFF) << "column " << k;
    // Only the two longer blocks have a 69th codeword, so these follow the 272 of the full
    // columns.
    EXPECT_EQ(s[272], (136 + 68) & 0xFF);
    EXPECT_EQ(s[273], (205 + 68) & 0xFF);
    for (int32_t b = 0; b < 4; ++b) {
        TByteArray block;
        for (int32_t k = 0; k < (b < 2 ? 68 : 69); ++k) block.push_back(static_cast<uint8_t>((starts[b] + k) & 0xFF));
        // The expected values come from the encoder itself, so this checks where the EC codewords
        // land, not their arithmetic.
        const TByteArray ec = encoder.BlockErrorCorrection(block, 18);
        for (int32_t k = 0; k < 18; ++k) ASSERT_EQ(s[274 + 4 * k + b], ec[k]) << "block " << b << " EC " << k;
    }
    TBitArray shortData, none;
    shortData.AppendBits(1, 8);
    encoder.InterleaveBlocks(shortData, 346, 274, 4, none);
    EXPECT_TRUE(encoder.EncoderError());
    EXPECT_EQ(none.GetSize(), 0);
}
