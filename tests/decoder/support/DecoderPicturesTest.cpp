// The picture maker is what the decoder's tests stand on: upright at a whole
// scale it draws the grid exactly, its maps put corners where they are asked,
// and zbar, an independent reader, reads what it draws under every ill.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "DecoderPictures.h"
#include "QrDecode.h"

namespace {

using namespace Testing;
using Varno::Common::QRDecoder::TPointF;

// The side is 21 modules plus 4 of quiet zone at each end, 29 in all, at 3 pixels each. The centre
// 43.5 less half the symbol, 10.5 * 3 = 31.5, puts its first module at pixel 12, so module edges
// fall on pixel edges and no pixel may come out grey.
TEST(DecoderPictures, UprightAtAWholeScaleIsTheGridExactly) {
    const TSymbolGrid grid = EncodeSymbol(u"HELLO WORLD");
    ASSERT_EQ(grid.Side, 21);
    // The fill of 128 is neither dark nor light, so a pixel that the drawing leaves out fails the
    // comparison.
    TGreyPicture picture(29 * 3, 29 * 3, 128);
    DrawSymbol(picture, grid, Similarity(21, 3, 0, 29 * 1.5, 29 * 1.5));
    for (int32_t y = 0; y < picture.Height; ++y)
        for (int32_t x = 0; x < picture.Width; ++x) {
            // Dividing before subtracting keeps the quiet zone negative: pixel 11 gives 3 - 4 =
            // -1, pixel 12 gives module 0.
            const int32_t mx = x / 3 - 4, my = y / 3 - 4;
            const bool inside = mx >= 0 && my >= 0 && mx < 21 && my < 21;
            ASSERT_EQ(picture.At(x, y), inside && grid.At(mx, my) ? 0 : 255) << x << "," << y;
        }
}

TEST(DecoderPictures, MapsPutTheCornersAndFindersWhereAsked) {
    const std::array<TPointF, 4> corners{TPointF{10, 20}, TPointF{200, 35}, TPointF{180, 260}, TPointF{5, 210}};
    const TPlacement perspective = Perspective(25, corners);
    const std::array<std::pair<double, double>, 4> units{{{0, 0}, {25, 0}, {25, 25}, {0, 25}}};
    for (size_t i = 0; i < 4; ++i) {
        const TPointF p = perspective.Map(units[i].first, units[i].second);
        EXPECT_NEAR(p.X, corners[i].X, 1e-3);
        EXPECT_NEAR(p.Y, corners[i].Y, 1e-3);
    }
    // A quarter turn clockwise: the top-left finder goes to the top right.
    const auto turned = TrueFinders(21, Similarity(21, 2, 90, 100, 100));
    // The finder's centre (3.5, 3.5) lies 7 modules left of and above the symbol's centre (10.5,
    // 10.5), which is 14 pixels each way at 2 pixels per module. The quarter turn takes (-14, -14)
    // to (14, -14).
    EXPECT_NEAR(turned.TopLeft.Centre.X, 100 + 14, 1e-4);
    EXPECT_NEAR(turned.TopLeft.Centre.Y, 100 - 14, 1e-4);
    // ... and the bottom-left one to the top left.
    EXPECT_NEAR(turned.BottomLeft.Centre.X, 100 - 14, 1e-4);
    EXPECT_NEAR(turned.BottomLeft.Centre.Y, 100 - 14, 1e-4);
    EXPECT_NEAR(turned.TopRight.ModuleSize, 2, 1e-6);
    // Under a similarity the module size depends neither on the angle nor on the place, so any
    // position must give the scale back.
    EXPECT_NEAR(ModuleSizeAt(Similarity(21, 2.5, 33, 50, 50), 4, 9), 2.5, 1e-6);
    // A mirror keeps the corners' places and swaps what is drawn there.
    const TPlacement upright = Similarity(21, 2, 0, 100, 100), mirrored = Mirrored(upright, 21);
    EXPECT_NEAR(mirrored.Map(0, 0).X, upright.Map(21, 0).X, 1e-4);
    // Column 3.5 is drawn where column 21 - 3.5 = 17.5 was, while the row stays the same.
    EXPECT_NEAR(mirrored.Map(3.5, 17.5).X, upright.Map(17.5, 17.5).X, 1e-4);
}

TEST(DecoderPictures, ZbarReadsWhatItDrawsUnderEveryIll) {
    const TSymbolGrid grid = EncodeSymbol(u"https://example.com/pictures");
    struct TCase {
        const char* Name;
        std::function<TPlacement()> Place;
        std::function<void(TGreyPicture&)> Ill;
    };
    const auto none = [](TGreyPicture&) {};
    const TCase cases[] = {
        {"rotated 30", [&] { return Similarity(grid.Side, 4, 30, 150, 150); }, none},
        {"perspective",
         [&] {
             return Perspective(grid.Side, {TPointF{60, 50}, TPointF{240, 70}, TPointF{230, 250}, TPointF{50, 230}});
         },
         none},
        {"blurred", [&] { return Similarity(grid.Side, 4, 0, 150, 150); },
         [](TGreyPicture& p) { GaussianBlur(p, 1.2); }},
        {"noisy", [&] { return Similarity(grid.Side, 4, 10, 150, 150); }, [](TGreyPicture& p) { AddNoise(p, 20, 7); }},
        {"uneven light", [&] { return Similarity(grid.Side, 4, 0, 150, 150); },
         [](TGreyPicture& p) { UnevenLight(p, 1.0, 0.4, 0, 20); }},
        {"inverted twice", [&] { return Similarity(grid.Side, 4, 0, 150, 150); },
         [](TGreyPicture& p) { Invert(p), Invert(p); }},
    };
    for (const TCase& c : cases) {
        // Each case starts from a fresh white picture, so the ills do not add up.
        TGreyPicture picture(300, 300, 255);
        DrawSymbol(picture, grid, c.Place());
        c.Ill(picture);
        const std::vector<std::string> read = DecodeQr(picture.Width, picture.Height, picture.Pixels);
        // The count is asserted first because read[0] needs an element.
        ASSERT_EQ(read.size(), 1U) << c.Name;
        EXPECT_EQ(read[0], "https://example.com/pictures") << c.Name;
    }
}

TEST(DecoderPictures, TransposedSwapsRowsAndColumnsAndInvertFlips) {
    const TSymbolGrid grid = EncodeSymbol(u"12345");
    const TSymbolGrid mirrored = Transposed(grid);
    for (int32_t y = 0; y < grid.Side; ++y)
        for (int32_t x = 0; x < grid.Side; ++x) ASSERT_EQ(mirrored.At(x, y), grid.At(y, x));
    // If the symbol equalled its own transpose, the loop above would pass even for a function that
    // swaps nothing.
    EXPECT_NE(mirrored.Dark, grid.Dark);
    TGreyPicture picture(3, 1, 0);
    picture.At(1, 0) = 200;
    Invert(picture);
    // Each value v becomes 255 - v, so 200 turns into 55.
    EXPECT_EQ(picture.Pixels, (std::vector<uint8_t>{255, 55, 255}));
}

} // namespace
