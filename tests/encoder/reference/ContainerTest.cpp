// TBitArray.

#include <gtest/gtest.h>

#include <random>

#include "encoder/reference/BitArray.h"

using namespace Varno::Common::QRCode;

namespace {

// Each test appends bits to a TBitArray and reads them back in three ways: single bits through
// this helper, packed bytes through ToBytes, or the raw 32-bit words. The words matter because
// appending and XOR work on them directly, so two arrays with equal words also agree bit by bit.
// Expected values are small literals or come from a second array filled one bit at a time.
std::vector<bool> BitsOf(const TBitArray& a) {
    std::vector<bool> bits;
    for (int32_t i = 0; i < a.GetSize(); ++i) bits.push_back(a.Get(i));
    return bits;
}

} // namespace

TEST(BitArray, SizesAndWordGrowth) {
    TBitArray a;
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetSizeInBytes(), 0);
    EXPECT_EQ(a.GetWords().size(), 1u);
    const int32_t expectedBytes[] = {1, 1, 1, 1, 1, 1, 1, 1, 2};
    for (int32_t i = 0; i < 9; ++i) {
        a.AppendBit(i % 2 == 0);
        EXPECT_EQ(a.GetSizeInBytes(), expectedBytes[i]) << "after " << i + 1 << " bits";
    }
    TBitArray b;
    for (int32_t i = 0; i < 32; ++i) b.AppendBit(false);
    EXPECT_EQ(b.GetWords().size(), 1u);
    b.AppendBit(true);
    ASSERT_EQ(b.GetWords().size(), 2u);
    EXPECT_EQ(b.GetWords()[1], 1); // bit 32 is the least significant bit of the second word
    // 100 bits need four words of 32. The smaller request that follows must not shrink the
    // storage.
    b.Reserve(100);
    EXPECT_EQ(b.GetWords().size(), 4u);
    b.Reserve(10);
    EXPECT_EQ(b.GetWords().size(), 4u);
}

TEST(BitArray, AppendBitsAndByteView) {
    TBitArray a;
    a.AppendBits(4, 4);
    a.AppendBits(0xEC, 8);
    // Each value goes in with its highest bit first: 4 in four bits is 0100 and 0xEC is 11101100.
    // Cut into bytes this gives 0x4E and 0xC0, the last four bits being zero fill.
    EXPECT_EQ(BitsOf(a), (std::vector<bool>{0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(a.GetSizeInBytes(), 2);
    TByteArray b(2);
    a.ToBytes(0, b, 0, 2);
    EXPECT_EQ(b, (TByteArray{0x4E, 0xC0}));

    TBitArray c;
    c.AppendBits(0x11, 8);
    c.AppendBits(0, 0);
    EXPECT_EQ(BitsOf(c), (std::vector<bool>{0, 0, 0, 1, 0, 0, 0, 1}));
    // The 0xAA bytes on both sides show that ToBytes writes just the requested byte at the given
    // output offset.
    TByteArray one(3, 0xAA);
    c.ToBytes(0, one, 1, 1);
    EXPECT_EQ(one, (TByteArray{0xAA, 0x11, 0xAA}));

    TBitArray d; // ToBytes from an offset that is no multiple of 8
    d.AppendBits(0b10110011101, 11);
    TByteArray e(1);
    d.ToBytes(3, e, 0, 1);
    EXPECT_EQ(e[0], 0b10011101);
}

// AppendBits works on whole words; it must equal appending bit by bit at
// every offset, across word boundaries and with high bits in value.
TEST(BitArray, WordAppendEqualsBitByBit) {
    std::mt19937 rng(7);
    TBitArray fast, slow;
    for (int32_t round = 0; round < 400; ++round) {
        // Lengths run from 0 to 32, so both the empty append and a full word occur.
        const int32_t n = static_cast<int32_t>(rng() % 33);
        const int32_t value = static_cast<int32_t>(rng());
        fast.AppendBits(value, n);
        for (int32_t k = n - 1; k >= 0; --k) slow.AppendBit(((value >> k) & 1) == 1);
    }
    EXPECT_EQ(fast.GetSize(), slow.GetSize());
    EXPECT_EQ(fast.GetWords(), slow.GetWords());

    TBitArray joined;
    // Three bits in front make the joined array start off a word boundary.
    joined.AppendBits(5, 3);
    joined.AppendBitArray(slow);
    std::vector<bool> expected{1, 0, 1};
    auto rest = BitsOf(slow);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(BitsOf(joined), expected);
}

TEST(BitArray, XorOperation) {
    TBitArray a, b, longer;
    a.AppendBits(0x1234, 15);
    b.AppendBits(0x5412, 15);
    a.XorOperation(b);
    EXPECT_EQ(a.GetSize(), 15);
    TBitArray expected;
    expected.AppendBits(0x1234 ^ 0x5412, 15);
    EXPECT_EQ(a.GetWords(), expected.GetWords());
    // 40 bits take two words, while a has one.
    longer.AppendBits(0, 20);
    longer.AppendBits(0, 20);
    a.XorOperation(longer); // different word counts: ignored
    EXPECT_EQ(a.GetWords(), expected.GetWords());
}
