// Grey + alpha PNG pictures (colour type 4) at the edge of the rule for
// pictures drawn only by their alpha: greys of 0 leave the colour pane as
// it began (black, or the default colour), and only when no grey in the
// whole picture is above 0 are the colour and the opacity inverted. Greys
// of 1 and 2 are greys; 16-bit samples count by their 8-bit values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputChecks.h"
#include "InputFixtures.h"
#include "raster/Raster.h"

using namespace Varno::Common::Raster;
using namespace Testing;

namespace {

struct TSample {
    uint16_t Grey;
    uint16_t Alpha;
};

// Rows of grey + alpha samples, 8 or 16 bits each.
TBytes GreyAlphaPng(const std::vector<std::vector<TSample>>& rows, int bitDepth) {
    TPngLayout layout{
        static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 4, bitDepth, false, {}, {}, {}};
    for (const auto& samples : rows) {
        TBytes row;
        for (const TSample& s : samples)
            for (uint16_t v : {s.Grey, s.Alpha}) {
                if (bitDepth == 16) row.push_back(static_cast<uint8_t>(v >> 8));
                row.push_back(static_cast<uint8_t>(v));
            }
        layout.Rows.push_back(row);
    }
    return EncodePng(layout);
}

TBgr Grey(uint8_t v) { return {v, v, v}; }

} // namespace

TEST(PngGreyAlpha, GreysJustAboveZeroKeepThePictureAsStored) {
    const TBgr none{0, 0, 0};
    const TBgr background{0x33, 0x66, 0x99}; // the default colour 0x00336699
    struct TCase {
        const char* Name;
        TColor DefaultColor;
        std::vector<std::vector<TSample>> Rows;
        int BitDepth;
        std::vector<std::vector<TBgr>> Colour;
        std::vector<std::vector<uint8_t>> Opacity;
    } cases[] = {
        {"greys 0, 1, 2", 0, {{{0, 10}, {1, 200}, {2, 255}}}, 8, {{none, Grey(1), Grey(2)}}, {{10, 200, 255}}},
        {"a single grey of 1, last", 0, {{{0, 0}, {0, 9}, {1, 99}}}, 8, {{none, none, Grey(1)}}, {{0, 9, 99}}},
        {"the grey above 0 in the first row only",
         0,
         {{{0, 5}, {2, 6}}, {{0, 7}, {0, 8}}, {{0, 9}, {0, 10}}},
         8,
         {{none, Grey(2)}, {none, none}, {none, none}},
         {{5, 6}, {7, 8}, {9, 10}}},
        {"all greys 0: inverted", 0, {{{0, 0}}, {{0, 200}}}, 8, {{Grey(255)}, {Grey(255)}}, {{255}, {55}}},
        {"greys of 0 keep the default colour",
         0x00336699,
         {{{0, 50}, {5, 60}}},
         8,
         {{background, Grey(5)}},
         {{50, 60}}},
        {"all greys 0 over the default colour: it is inverted too",
         0x00336699,
         {{{0, 50}, {0, 60}}},
         8,
         {{TBgr{0xCC, 0x99, 0x66}, TBgr{0xCC, 0x99, 0x66}}},
         {{205, 195}}},
        {"16 bits: greys of 257 and 514 are 1 and 2",
         0,
         {{{0, 0x8080}, {0x0101, 0xFFFF}, {0x0202, 0}}},
         16,
         {{none, Grey(1), Grey(2)}},
         {{128, 255, 0}}},
        {"16 bits: greys of 1 and 128 are 0 in 8 bits, so inverted",
         0,
         {{{0x0001, 0xFFFF}, {0x0080, 0}}},
         16,
         {{Grey(255), Grey(255)}},
         {{0, 255}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRaster raster;
        raster.SetDefaultColor(c.DefaultColor);
        Load(raster, GreyAlphaPng(c.Rows, c.BitDepth));
        ASSERT_TRUE(raster.HasAlpha());
        ASSERT_EQ(raster.GetHeight(), static_cast<int32_t>(c.Colour.size()));
        for (size_t y = 0; y < c.Colour.size(); ++y)
            for (size_t x = 0; x < c.Colour[y].size(); ++x) {
                const auto px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
                EXPECT_EQ(PixelAt(raster, rpRGB, px, py), c.Colour[y][x]) << "colour " << x << "," << y;
                EXPECT_EQ(PixelAt(raster, rpAlpha, px, py), Grey(c.Opacity[y][x])) << "opacity " << x << "," << y;
            }
    }
}
