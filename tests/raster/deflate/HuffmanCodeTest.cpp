/*
 * Tests the two steps that make a Huffman code: BuildCodeLengths turns symbol frequencies into
 * code lengths under a limit, and BuildCanonicalCodes turns lengths into bit-reversed codes.
 * Lengths are judged by their properties, such as total cost, the limit and completeness, and by
 * small cases with known answers. Codes are compared with a published example and with a slow
 * construction in the test, which takes its lengths from the first step.
 */
#include "raster/deflate/HuffmanCode.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace Varno::Common::Deflate {
namespace {

// Kraft sum of the used lengths in units of 2^-maxBits; a complete code sums to 2^maxBits.
uint64_t KraftSum(const std::vector<uint8_t>& lengths, int maxBits) {
    // Lengths 1 3 3 3 4 4 with maxBits 15 give 16384 + 3 * 4096 + 2 * 2048 = 32768, exactly 2^15,
    // so that code is complete.
    uint64_t sum = 0;
    for (uint8_t l : lengths)
        if (l != 0) sum += uint64_t(1) << (maxBits - l);
    return sum;
}

uint64_t CodedBits(const std::vector<uint32_t>& freq, const std::vector<uint8_t>& lengths) {
    uint64_t bits = 0;
    // Widened before multiplying, since a large frequency times its length can pass 32 bits.
    for (size_t s = 0; s < freq.size(); ++s) bits += uint64_t(freq[s]) * lengths[s];
    return bits;
}

std::vector<uint8_t> Lengths(const std::vector<uint32_t>& freq, int maxBits) {
    // Filled with 99, which is no valid length, so an entry left unwritten shows, including the
    // zero due to an unused symbol.
    std::vector<uint8_t> lengths(freq.size(), 99);
    BuildCodeLengths(freq.data(), int(freq.size()), maxBits, lengths.data());
    return lengths;
}

TEST(HuffmanCode, LengthsAreOptimalWhenNoLimitBinds) {
    // Textbook example: frequencies 45 13 12 16 9 5 give 1 3 3 3 4 4 (224 bits).
    const std::vector<uint32_t> freq = {45, 13, 12, 16, 9, 5};
    const std::vector<uint8_t> lengths = Lengths(freq, 15);
    EXPECT_EQ(lengths, (std::vector<uint8_t>{1, 3, 3, 3, 4, 4}));
    EXPECT_EQ(CodedBits(freq, lengths), 224u);
}

TEST(HuffmanCode, DeepTreesAreLimitedAndStayComplete) {
    struct TCase {
        int Symbols, MaxBits;
    };
    // Fibonacci frequencies make the deepest possible Huffman tree (one leaf per level).
    for (const TCase c : {TCase{286, 15}, TCase{30, 15}, TCase{19, 7}, TCase{40, 15}}) {
        std::vector<uint32_t> freq(c.Symbols);
        uint32_t a = 1, b = 1;
        for (int s = 0; s < c.Symbols; ++s) {
            freq[s] = a;
            // Past the cap the sequence stops growing and alternates between its last two values,
            // from the 43rd symbol on. Only the 286-symbol case gets that far.
            const uint32_t next = a + b > 1000000000u ? a : a + b; // keep within 32 bits
            a = b;
            b = next;
        }
        const std::vector<uint8_t> lengths = Lengths(freq, c.MaxBits);
        for (int s = 0; s < c.Symbols; ++s) {
            EXPECT_GE(lengths[s], 1) << s;
            EXPECT_LE(lengths[s], c.MaxBits) << s;
        }
        // A smaller sum would leave bit patterns without a symbol, and a larger one could not be a
        // prefix code.
        EXPECT_EQ(KraftSum(lengths, c.MaxBits), uint64_t(1) << c.MaxBits) << c.Symbols << " symbols";
        // More frequent symbols never get longer codes.
        for (int s = 1; s < c.Symbols; ++s) {
            // Equal frequencies may get different lengths, and the alternating tail also falls, so
            // only rises are compared.
            if (freq[s] > freq[s - 1]) {
                EXPECT_LE(lengths[s], lengths[s - 1]) << s;
            }
        }
    }
}

TEST(HuffmanCode, FewerThanTwoUsedSymbolsStillMakeACompleteCode) {
    struct TCase {
        std::vector<uint32_t> Freq;
        std::vector<uint8_t> Expected;
    };
    // A lone one-bit code fills half the code space, so an unused symbol gets the other bit:
    // symbol 0, or symbol 1 if 0 is the used one. With two used symbols nothing is added.
    for (const TCase& c : {TCase{{0, 0, 0, 0}, {1, 1, 0, 0}}, TCase{{0, 0, 9, 0}, {1, 0, 1, 0}},
                           TCase{{5, 0, 0, 0}, {1, 1, 0, 0}}, TCase{{0, 3, 0, 4}, {0, 1, 0, 1}}}) {
        EXPECT_EQ(Lengths(c.Freq, 15), c.Expected);
    }
}

TEST(HuffmanCode, CanonicalCodesFollowTheDeflateExample) {
    // The example of RFC 1951 section 3.2.2: lengths (3,3,3,3,3,2,4,4) for A..H
    // give codes 010 011 100 101 110 00 1110 1111 (here bit-reversed).
    const uint8_t lengths[8] = {3, 3, 3, 3, 3, 2, 4, 4};
    const uint16_t msbFirst[8] = {0b010, 0b011, 0b100, 0b101, 0b110, 0b00, 0b1110, 0b1111};
    uint16_t codes[8];
    BuildCanonicalCodes(lengths, 8, codes);
    for (int s = 0; s < 8; ++s) {
        uint16_t reversed = 0;
        // Takes the lowest bit first and shifts it up, so 011 becomes 110. Deflate fills bytes
        // from the low bit but sends codes from their top bit.
        for (int i = 0; i < lengths[s]; ++i) reversed = uint16_t(reversed << 1 | ((msbFirst[s] >> i) & 1));
        EXPECT_EQ(codes[s], reversed) << "symbol " << s;
    }
}

TEST(HuffmanCode, CanonicalCodesMatchTheBitByBitConstruction) {
    // Complete codes of every depth up to 15 bits (from random frequencies),
    // each code against section 3.2.2 step by step and reversed bit by bit.
    std::mt19937 random(21);
    for (int round = 0; round < 200; ++round) {
        const int count = 2 + int(random() % 287);
        std::vector<uint32_t> freq(size_t(count), 0);
        for (auto& f : freq) f = random() % 3 == 0 ? 0 : 1 + (random() % 2 ? random() % 7 : random() % 100000);
        const std::vector<uint8_t> lengths = Lengths(freq, 15);
        // Unused symbols must be written as 0, and this filling exposes any that are skipped.
        std::vector<uint16_t> codes(size_t(count), 0xFFFF);
        BuildCanonicalCodes(lengths.data(), count, codes.data());
        int lengthCount[16] = {};
        for (uint8_t l : lengths) ++lengthCount[l];
        // Symbols without a code must not push up the first code of length 1.
        lengthCount[0] = 0;
        uint32_t next[17] = {};
        for (int bits = 1, code = 0; bits <= 15; ++bits) {
            // First code of each length. In the example above, one code of length 2 and five of
            // length 3 give 0, then (0 + 1) * 2 = 2, then (2 + 5) * 2 = 14, or 1110.
            code = (code + lengthCount[bits - 1]) << 1;
            next[bits] = uint32_t(code);
        }
        for (int s = 0; s < count; ++s) {
            uint16_t expected = 0;
            if (lengths[s] != 0) {
                // Symbols of equal length take consecutive codes in symbol order.
                const uint32_t code = next[lengths[s]]++;
                for (int i = 0; i < lengths[s]; ++i) expected = uint16_t(expected << 1 | ((code >> i) & 1));
            }
            ASSERT_EQ(codes[size_t(s)], expected) << "round " << round << ", symbol " << s;
        }
    }
}

} // namespace
} // namespace Varno::Common::Deflate
