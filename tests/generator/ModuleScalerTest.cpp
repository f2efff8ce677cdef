// The scaler against the rules of the picture: whole-pixel modules, even
// spread, exact multiples, the AND of colours below the module count.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "generator/ModuleScaler.h"

using QRCodeGenerator::ScaleModules;
using QRCodeGenerator::TPictureRows;

namespace {

constexpr int32_t kRed = 0x000000FF; // stored as bytes 00 00 FF
constexpr int32_t kWhite = 0x00FFFFFF;

struct TPicture {
    int32_t Side;
    std::vector<uint8_t> Bytes; // top row first, 3 bytes per pixel, no padding
    uint32_t At(int32_t x, int32_t y) const {
        const uint8_t* p = &Bytes[(static_cast<size_t>(y) * Side + x) * 3];
        return p[0] << 16 | p[1] << 8 | p[2]; // blue, green, red as 0xBBGGRR
    }
};

std::vector<uint8_t> RandomGrid(int32_t modules, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> cells(static_cast<size_t>(modules) * modules);
    for (uint8_t& cell : cells) cell = random() & 1;
    return cells;
}

TPicture Scale(const std::vector<uint8_t>& cells, int32_t modules, int32_t side, int32_t color = 0,
               int32_t background = kWhite) {
    TPicture picture{side, std::vector<uint8_t>(static_cast<size_t>(side) * side * 3, 0x5A)};
    ScaleModules(cells.data(), modules, side, color, background,
                 TPictureRows{picture.Bytes.data(), static_cast<std::ptrdiff_t>(side) * 3});
    return picture;
}

// The pixels each module covers along one axis, found from the picture's own
// first row / column by tracking the module index.
std::vector<int32_t> ExpectedRun(int32_t modules, int32_t side) {
    std::vector<int32_t> runs(static_cast<size_t>(modules), 0);
    for (int32_t x = 0; x < side; ++x) ++runs[static_cast<size_t>(static_cast<int64_t>(x) * modules / side)];
    return runs;
}

} // namespace

struct TEnlargeCase {
    int32_t Modules;
    int32_t Side;
};

class ScalerEnlarges : public ::testing::TestWithParam<TEnlargeCase> {};

TEST_P(ScalerEnlarges, EveryModuleIsAWholePixelRectangleOfItsOwnColour) {
    const auto [modules, side] = GetParam();
    const std::vector<uint8_t> cells = RandomGrid(modules, static_cast<uint32_t>(modules * 1000 + side));
    const TPicture picture = Scale(cells, modules, side, kRed, kWhite);

    const std::vector<int32_t> runs = ExpectedRun(modules, side);
    const int32_t low = side / modules, high = (side + modules - 1) / modules;
    for (int32_t run : runs) {
        EXPECT_GE(run, low);
        EXPECT_LE(run, high);
    }
    // Module columns grow with x, module rows with y; every pixel shows its module.
    int32_t y = 0;
    for (int32_t row = 0; row < modules; ++row) {
        for (int32_t dy = 0; dy < runs[row]; ++dy, ++y) {
            int32_t x = 0;
            for (int32_t column = 0; column < modules; ++column) {
                const uint32_t expected = cells[static_cast<size_t>(row) * modules + column] ? 0xFF : 0xFFFFFF;
                for (int32_t dx = 0; dx < runs[column]; ++dx, ++x)
                    ASSERT_EQ(picture.At(x, y), expected) << "pixel " << x << "," << y;
            }
            ASSERT_EQ(x, side);
        }
    }
    ASSERT_EQ(y, side);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScalerEnlarges,
                         ::testing::Values(TEnlargeCase{29, 29},   // one pixel per module
                                           TEnlargeCase{29, 58},   // exact 2 x 2
                                           TEnlargeCase{29, 203},  // exact 7 x 7
                                           TEnlargeCase{29, 200},  // 6 or 7 pixels
                                           TEnlargeCase{29, 30},   // one module gets two pixels
                                           TEnlargeCase{33, 1000}, // 30 or 31 pixels
                                           TEnlargeCase{185, 200}, // version 40 with quiet zone
                                           TEnlargeCase{1, 5}));

TEST(Scaler, ExactMultipleGivesSquaresOfKPixels) {
    const std::vector<uint8_t> cells = RandomGrid(21, 7);
    for (int32_t k : {1, 2, 3, 10}) {
        const TPicture picture = Scale(cells, 21, 21 * k);
        for (int32_t y = 0; y < 21 * k; ++y)
            for (int32_t x = 0; x < 21 * k; ++x)
                ASSERT_EQ(picture.At(x, y), cells[static_cast<size_t>(y / k) * 21 + x / k] ? 0u : 0xFFFFFFu)
                    << "k " << k << " pixel " << x << "," << y;
    }
}

TEST(Scaler, NonMultipleSpreadsTheLargerModulesEvenly) {
    // 200 = 6 x 29 + 26: 26 modules of 7 pixels and 3 of 6, the short ones apart.
    const std::vector<int32_t> runs = ExpectedRun(29, 200);
    std::vector<uint8_t> cells(29 * 29);
    for (int32_t column = 0; column < 29; ++column) cells[column] = column & 1; // stripes in row 0
    const TPicture picture = Scale(cells, 29, 200);
    int32_t x = 0, sixes = 0;
    int32_t lastSix = -100;
    for (int32_t column = 0; column < 29; ++column) {
        int32_t width = 0;
        const uint32_t colour = picture.At(x, 0);
        while (x < 200 && picture.At(x, 0) == colour) ++x, ++width;
        EXPECT_EQ(width, runs[column]);
        if (width == 6) {
            EXPECT_GT(column - lastSix, 5) << "short modules bunched together";
            lastSix = column;
            ++sixes;
        }
    }
    EXPECT_EQ(sixes, 3);
}

TEST(Scaler, ColoursAreRawBlueGreenRedBytes) {
    const std::vector<uint8_t> cells = {1, 0, 0, 1};
    TPicture picture = Scale(cells, 2, 2, 0x7F123456, 0x00ABCDEF); // top byte ignored
    EXPECT_EQ(picture.Bytes[0], 0x12);
    EXPECT_EQ(picture.Bytes[1], 0x34);
    EXPECT_EQ(picture.Bytes[2], 0x56);
    EXPECT_EQ(picture.Bytes[3], 0xAB);
    EXPECT_EQ(picture.Bytes[4], 0xCD);
    EXPECT_EQ(picture.Bytes[5], 0xEF);
}

TEST(Scaler, BelowTheModuleCountCombinesColoursByAnd) {
    // 29 modules on 10 pixels: module m falls on pixel m * 10 / 29, and each
    // pixel is the AND of the colour bytes of the modules on it.
    const std::vector<uint8_t> cells = RandomGrid(29, 3);
    const uint32_t dark = 0x00102030, light = 0x00F0E0D0; // 0xBBGGRR: At() reads the same form
    const TPicture picture = Scale(cells, 29, 10, static_cast<int32_t>(dark), static_cast<int32_t>(light));
    std::vector<uint32_t> expected(100, 0xFFFFFF);
    for (int32_t row = 0; row < 29; ++row)
        for (int32_t column = 0; column < 29; ++column)
            expected[(row * 10 / 29) * 10 + column * 10 / 29] &= cells[row * 29 + column] ? dark : light;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(picture.At(x, y), expected[y * 10 + x]) << x << "," << y;
    // Both colours and their AND (0x102010) occur: the combination is not a plain pick.
    const std::set<uint32_t> seen(expected.begin(), expected.end());
    EXPECT_TRUE(seen.count(dark & light));
}

TEST(Scaler, DarkModulesWinWhenShrunk) {
    std::vector<uint8_t> cells(4 * 4, 0);
    cells[0] = 1; // one dark module in the top-left 2 x 2 block
    const TPicture picture = Scale(cells, 4, 2);
    EXPECT_EQ(picture.At(0, 0), 0u);
    EXPECT_EQ(picture.At(1, 0), 0xFFFFFFu);
    EXPECT_EQ(picture.At(0, 1), 0xFFFFFFu);
    EXPECT_EQ(picture.At(1, 1), 0xFFFFFFu);
}

TEST(Scaler, WritesBottomUpRowsAndLeavesPaddingAlone) {
    // A pane layout: rows bottom-up with a stride of 8 for 2 pixels.
    const std::vector<uint8_t> cells = {1, 0, 0, 0};
    std::vector<uint8_t> pane(16, 0xEE);
    ScaleModules(cells.data(), 2, 2, 0, kWhite, TPictureRows{pane.data() + 8, -8});
    // Top picture row (dark, light) is the second row in memory.
    const std::vector<uint8_t> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEE, 0xEE,
                                           0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xEE, 0xEE};
    EXPECT_EQ(pane, expected);
}

// Row by row: the same picture as ScaleModules, each distinct row once when
// enlarging (equal module rows, like the quiet zone's, make one band), so the
// PNG writer filters and compresses it once.
struct TRowCalls {
    size_t RowBytes;
    std::vector<uint8_t> Picture; // the rows as often as their counts say
    std::vector<std::vector<uint8_t>> Rows;
    std::vector<int32_t> Counts;
};

TRowCalls ScaleRows(const std::vector<uint8_t>& cells, int32_t modules, int32_t side) {
    TRowCalls calls{3 * static_cast<size_t>(side), {}, {}, {}};
    QRCodeGenerator::ScaleModuleRows(
        cells.data(), modules, side, kRed, kWhite,
        [](void* context, const uint8_t* bgr, int32_t count) {
            auto& c = *static_cast<TRowCalls*>(context);
            c.Rows.emplace_back(bgr, bgr + c.RowBytes);
            c.Counts.push_back(count);
            for (int32_t i = 0; i < count; ++i) c.Picture.insert(c.Picture.end(), bgr, bgr + c.RowBytes);
        },
        &calls);
    return calls;
}

TEST(Scaler, RowByRowGivesEachDistinctRowOnceWithItsHeight) {
    std::vector<uint8_t> cells = RandomGrid(25, 9);
    // Rows 0-3 light (a quiet zone), rows 10 and 11 alike.
    std::fill(cells.begin(), cells.begin() + 4 * 25, 0);
    std::copy(cells.begin() + 10 * 25, cells.begin() + 11 * 25, cells.begin() + 11 * 25);
    for (const int32_t side : {25, 50, 77, 200}) {
        const TRowCalls calls = ScaleRows(cells, 25, side);
        EXPECT_EQ(calls.Picture, Scale(cells, 25, side, kRed).Bytes) << "side " << side;
        for (size_t i = 1; i < calls.Rows.size(); ++i) EXPECT_NE(calls.Rows[i], calls.Rows[i - 1]) << "call " << i;
        ASSERT_EQ(calls.Counts.size(), 25u - 3 - 1) << "side " << side;
        const std::vector<int32_t> run = ExpectedRun(25, side);
        EXPECT_EQ(calls.Counts[0], run[0] + run[1] + run[2] + run[3]) << "the quiet zone's band";
        EXPECT_EQ(calls.Counts[10 - 3], run[10] + run[11]) << "the band of rows 10 and 11";
    }
}

TEST(Scaler, RowByRowBelowTheModuleCountGivesEveryPixelRow) {
    const std::vector<uint8_t> cells = RandomGrid(29, 4);
    const TRowCalls calls = ScaleRows(cells, 29, 10);
    EXPECT_EQ(calls.Picture, Scale(cells, 29, 10, kRed).Bytes);
    EXPECT_EQ(calls.Counts, std::vector<int32_t>(10, 1));
}
