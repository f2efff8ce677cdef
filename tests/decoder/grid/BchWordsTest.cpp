// Format and version information: every code word with up to 3 wrong bits
// reads as itself, 4 wrong bits never do; in a grid the better copy wins, and
// the version information must agree with the grid's side.

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "GridFixtures.h"

#include "decoder/grid/GridDecode.h"
#include "encoder/FunctionPatterns.h"

using namespace Varno::Common;
using QRDecoder::DecodeGrid;
using QRDecoder::TGridFailure;
using QRDecoder::TLevel;
using QRDecoder::TModuleGrid;

namespace {

// Every value of the low `width` bits with 0 .. 4 bits set.
std::vector<uint32_t> FlipPatterns(int32_t width, int32_t maxBits) {
    std::vector<uint32_t> out;
    for (uint32_t v = 0; v < (1u << width); ++v)
        if (std::popcount(v) <= maxBits) out.push_back(v);
    return out;
}

} // namespace

TEST(FormatBits, UpToThreeWrongBitsReadAndFourNeverAsTheWord) {
    const std::vector<uint32_t> flips = FlipPatterns(15, 4);
    for (int32_t levelBits = 0; levelBits < 4; ++levelBits)
        for (int32_t mask = 0; mask < 8; ++mask) {
            const uint32_t word = QRCode::Fast::ComputeFormatWord(levelBits, mask);
            const auto level = static_cast<TLevel>(QRCode::LevelOfFormatBits(levelBits));
            for (const uint32_t flip : flips) {
                TLevel l = TLevel::L;
                int32_t m = -1;
                const bool read = QRDecoder::DecodeFormatBits(word ^ flip, l, m);
                if (std::popcount(flip) <= 3) {
                    ASSERT_TRUE(read) << std::hex << word << " ^ " << flip;
                    ASSERT_EQ(l, level);
                    ASSERT_EQ(m, mask);
                } else if (read) { // then another word lies exactly 3 bits away
                    ASSERT_FALSE(l == level && m == mask) << std::hex << word << " ^ " << flip;
                    ASSERT_EQ(std::popcount((word ^ flip) ^ QRCode::Fast::ComputeFormatWord(
                                                                QRCode::LevelFormatBits(static_cast<int32_t>(l)), m)),
                              3);
                }
            }
        }
    // The standard's own example: level M, mask 5 gives 100000011001110 (0x40CE).
    TLevel l = TLevel::L;
    int32_t m = -1;
    ASSERT_TRUE(QRDecoder::DecodeFormatBits(0x40CE, l, m));
    EXPECT_EQ(l, TLevel::M);
    EXPECT_EQ(m, 5);
}

TEST(VersionBits, UpToThreeWrongBitsReadAndFourNeverAsTheWord) {
    const std::vector<uint32_t> flips = FlipPatterns(18, 4);
    for (int32_t version = 7; version <= 40; ++version) {
        const uint32_t word = QRCode::Fast::ComputeVersionWord(version);
        for (const uint32_t flip : flips) {
            const int32_t read = QRDecoder::DecodeVersionBits(word ^ flip);
            if (std::popcount(flip) <= 3)
                ASSERT_EQ(read, version) << std::hex << word << " ^ " << flip;
            else
                ASSERT_NE(read, version) << std::hex << word << " ^ " << flip;
        }
    }
    EXPECT_EQ(QRDecoder::DecodeVersionBits(0x07C94), 7); // Annex D's first word
    EXPECT_EQ(QRDecoder::DecodeVersionBits(0x28C69), 40);
    EXPECT_EQ(QRDecoder::DecodeVersionBits(0), 0); // 6 bits from version 7's word and more from the others
}

namespace {

// Flips format bits first .. first + count - 1 of one copy.
void FlipFormatCopy(TModuleGrid& g, int32_t copy, int32_t first, int32_t count) {
    for (int32_t i = first; i < first + count; ++i) {
        const int32_t x = QRCode::Fast::FormatX(i, copy, g.Side), y = QRCode::Fast::FormatY(i, copy, g.Side);
        g.Dark[static_cast<size_t>(y * g.Side + x)] ^= 1;
    }
}

// The cell of bit k (3i + j) of a version block: 0 below left, 1 top right.
uint8_t& VersionCell(TModuleGrid& g, int32_t block, int32_t k) {
    const int32_t i = k / 3, j = k % 3;
    const int32_t x = block == 0 ? i : g.Side - 11 + j, y = block == 0 ? g.Side - 11 + j : i;
    return g.Dark[static_cast<size_t>(y * g.Side + x)];
}

void FlipVersionBlock(TModuleGrid& g, int32_t block, int32_t first, int32_t count) {
    for (int32_t k = first; k < first + count; ++k) VersionCell(g, block, k) ^= 1;
}

void ClearVersionBlock(TModuleGrid& g, int32_t block) {
    for (int32_t k = 0; k < 18; ++k) VersionCell(g, block, k) = 0;
}

// The block set to the word of another version.
void WriteVersionBlock(TModuleGrid& g, int32_t block, int32_t version) {
    const uint32_t word = QRCode::Fast::ComputeVersionWord(version);
    for (int32_t k = 0; k < 18; ++k) VersionCell(g, block, k) = (word >> k) & 1;
}

TModuleGrid Symbol(int32_t version, int32_t level, int32_t mask) {
    QRCode::TSymbolOptions o;
    o.FixedVersion = version;
    o.Level = level;
    o.Mask = mask;
    return Testing::EncodedGrid("FORMAT AND VERSION 0123456789", QRCode::qrAuto, o);
}

} // namespace

// One copy may be lost entirely; 3 wrong bits in the one left still read.
TEST(FormatInGrid, EitherCopyReadsAloneAndNeitherIsFormatUnreadable) {
    for (const int32_t copy : {0, 1}) {
        TModuleGrid g = Symbol(3, QRCode::kLevelQ, 6);
        FlipFormatCopy(g, copy, 0, 7);
        FlipFormatCopy(g, 1 - copy, 0, 3);
        const QRDecoder::TGridResult r = DecodeGrid(g, false);
        ASSERT_TRUE(r.Symbol) << copy;
        EXPECT_EQ(r.Symbol->Level, TLevel::Q);
        EXPECT_EQ(r.Symbol->Mask, 6);
        FlipFormatCopy(g, 1 - copy, 3, 1); // now 4 bits, and the first copy still gone
        EXPECT_EQ(DecodeGrid(g, false).Failure, TGridFailure::FormatUnreadable) << copy;
    }
}

// When the copies name different formats, the one the blocks agree with wins.
TEST(FormatInGrid, CopiesThatDisagreeTryBoth) {
    TModuleGrid g = Symbol(3, QRCode::kLevelH, 1);
    // The top-left copy exactly another word, the other copy 2 bits from its own.
    const uint32_t other = QRCode::Fast::ComputeFormatWord(QRCode::LevelFormatBits(QRCode::kLevelL), 4);
    for (int32_t i = 0; i < 15; ++i) {
        const int32_t x = QRCode::Fast::FormatX(i, 0, g.Side), y = QRCode::Fast::FormatY(i, 0, g.Side);
        g.Dark[static_cast<size_t>(y * g.Side + x)] = (other >> i) & 1;
    }
    FlipFormatCopy(g, 1, 5, 2);
    const QRDecoder::TGridResult r = DecodeGrid(g, false);
    ASSERT_TRUE(r.Symbol);
    EXPECT_EQ(r.Symbol->Level, TLevel::H);
    EXPECT_EQ(r.Symbol->Mask, 1);
}

TEST(VersionInGrid, OneBlockSufficesAndTheSideWinsWhenNeitherReads) {
    for (const int32_t block : {0, 1}) {
        TModuleGrid g = Symbol(12, QRCode::kLevelM, 2);
        FlipVersionBlock(g, block, 0, 9);
        FlipVersionBlock(g, 1 - block, 0, 3);
        ASSERT_TRUE(DecodeGrid(g, false).Symbol) << block;
        for (const int32_t b : {0, 1}) ClearVersionBlock(g, b); // 0: no version is within 3 bits of it
        const QRDecoder::TGridResult r = DecodeGrid(g, false);
        ASSERT_TRUE(r.Symbol) << block;
        EXPECT_EQ(r.Symbol->Version, 12);
    }
}

// Version information that reads as another version than the side says:
// the grid was sampled at the wrong size.
TEST(VersionInGrid, AnotherVersionThanTheSideIsVersionUnreadable) {
    TModuleGrid g = Symbol(9, QRCode::kLevelL, 0);
    WriteVersionBlock(g, 0, 10);
    WriteVersionBlock(g, 1, 10);
    EXPECT_EQ(DecodeGrid(g).Failure, TGridFailure::VersionUnreadable);
    WriteVersionBlock(g, 1, 9); // one block that agrees is enough
    ASSERT_TRUE(DecodeGrid(g).Symbol);
}
