#include "raster/deflate/MatchFinder.h"

#include "TestInputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Varno::Common::Deflate {
namespace {

struct TSymbolList {
    std::vector<uint32_t> Storage = std::vector<uint32_t>(1 << 20);
    TBlockSymbols Symbols;
    TSymbolList() {
        Symbols.Data = Storage.data();
        Symbols.Capacity = Storage.size();
    }
    std::vector<uint32_t> Taken() const {
        return std::vector<uint32_t>(Storage.data(), Storage.data() + Symbols.Count);
    }
};

// Expands the symbols again, checking each match against what it copies.
std::vector<uint8_t> Expand(const std::vector<uint32_t>& symbols) {
    std::vector<uint8_t> out;
    for (uint32_t s : symbols) {
        if (s < 65536) {
            out.push_back(uint8_t(s));
            continue;
        }
        const uint32_t length = (s & 0xFF) + 3, distance = s >> 16;
        EXPECT_LE(distance, out.size());
        EXPECT_LE(distance, kWindowSize);
        for (uint32_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
    }
    return out;
}

TEST(MatchFinder, SymbolsExpandToTheInputWithRowRunAndHashMatches) {
    const Testing::TFilteredPicture picture = Testing::QRLikePicture(37, 200, 3);
    TSymbolList list;
    TMatchFinder finder;
    finder.SetRowDistance(picture.RowLength());
    const size_t end = picture.Data.size();
    EXPECT_EQ(finder.Run(picture.Data.data(), 0, end, TMatchFinder::kStreamStart, list.Symbols), end);
    const std::vector<uint32_t> symbols = list.Taken();
    EXPECT_EQ(Expand(symbols), picture.Data);
    // Identical rows come out as maximal matches one row back.
    size_t rowMatches = 0;
    for (uint32_t s : symbols) rowMatches += (s >> 16) == picture.RowLength() && (s & 0xFF) == 255;
    EXPECT_GT(rowMatches, 150u);
}

TEST(MatchFinder, MatchesEndAtTheFirstDifferentByteOrAtTheEndOfTheData) {
    // A random row, then the row again with one byte changed at offset k (or
    // cut short after k bytes): the row candidate's match is exactly k bytes
    // long (at most 258), whichever 16- or 8-byte step of the comparison the
    // difference or the end falls into. The input is exactly its bytes long,
    // so a read past the end shows under the address sanitizer.
    constexpr size_t kRow = 300;
    for (size_t k = 4; k <= 270; ++k) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(testing::Message() << "k " << k << (cut ? ", data ends" : ", byte differs"));
            std::vector<uint8_t> input = Testing::RandomBytes(kRow, 11);
            input.insert(input.end(), input.begin(), input.end());
            if (cut)
                input.resize(kRow + k);
            else
                input[kRow + k] ^= 0x5A;
            TSymbolList list;
            TMatchFinder finder;
            finder.SetRowDistance(kRow);
            const size_t reached = finder.Run(input.data(), 0, input.size(), TMatchFinder::kStreamStart, list.Symbols);
            EXPECT_EQ(reached, input.size());
            const std::vector<uint32_t> symbols = list.Taken();
            EXPECT_EQ(Expand(symbols), input);
            // Random bytes give literals up to the row, then the row's match.
            ASSERT_GT(symbols.size(), kRow);
            const uint32_t match = symbols[kRow];
            EXPECT_EQ(match >> 16, kRow);
            EXPECT_EQ((match & 0xFF) + 3, std::min<size_t>(k, 258));
        }
    }
}

TEST(MatchFinder, StopsWhenTheSymbolsAreFull) {
    const std::vector<uint8_t> input = Testing::RandomBytes(1000, 4);
    TSymbolList list;
    list.Symbols.Capacity = 100;
    TMatchFinder finder;
    EXPECT_EQ(finder.Run(input.data(), 0, input.size(), TMatchFinder::kStreamStart, list.Symbols), 100u);
    EXPECT_EQ(list.Symbols.Count, 100u);
}

TEST(MatchFinder, RebasingDoesNotChangeTheMatches) {
    // One finder works near the top of the offset range and moves its offsets
    // down half-way; another runs with low offsets throughout.
    const std::vector<uint8_t> input = Testing::SkewedBytes(200000, 5);
    const size_t half = input.size() / 2;
    const uint32_t high = 0x7FFF0000u;
    TSymbolList moved, plain;
    TMatchFinder a, b;
    EXPECT_EQ(a.Run(input.data(), 0, half, high, moved.Symbols), half);
    a.Rebase(high - TMatchFinder::kStreamStart);
    EXPECT_EQ(a.Run(input.data(), half, input.size(), TMatchFinder::kStreamStart, moved.Symbols), input.size());
    EXPECT_EQ(b.Run(input.data(), 0, half, TMatchFinder::kStreamStart, plain.Symbols), half);
    EXPECT_EQ(b.Run(input.data(), half, input.size(), TMatchFinder::kStreamStart, plain.Symbols), input.size());
    EXPECT_EQ(moved.Taken(), plain.Taken());
    EXPECT_EQ(Expand(moved.Taken()), input);
}

} // namespace
} // namespace Varno::Common::Deflate
