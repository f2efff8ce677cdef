/*
 * Checks how the panes derived from a raster's colour pane are made, kept, rebuilt and dropped.
 * The usual path is SetSize, then LockPane to create the colour pane, then SetPixel to write known
 * colours, then a second LockPane or a rebuilding call whose result is compared pixel by pixel.
 * GetPane only looks a pane up, so a null from it proves that a group was not made as a side
 * effect. Pixels are listed blue, green, red, and a TColor keeps red in its lowest byte, so
 * 0x00010203 matches the pixel {1, 2, 3}.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RasterFixtures.h"
#include "raster/Raster.h"

using namespace Varno::Common::Raster;
using Testing::PixelAt;
using Testing::SetPixel;
using Testing::TBgr;

namespace {

TBgr Grey(uint8_t v) { return {v, v, v}; }

// Copies PaneSize() bytes from the start of the pane's buffer, so a comparison also covers what
// lies ahead of the rows and the row padding. The pane must exist already, because GetPane gives
// null for one that was not made.
std::vector<uint8_t> PaneBytes(const TRaster& raster, TRasterPane pane) {
    const uint8_t* p = raster.GetPane(pane)->Bytes();
    return {p, p + raster.PaneSize()};
}

} // namespace

TEST(RasterPanes, ChannelPanesHoldEachChannelAsGrey) {
    TRaster raster;
    raster.SetSize(3, 2, false);
    raster.LockPane(rpRGB);
    SetPixel(raster, rpRGB, 1, 0, {10, 20, 30});
    // Asking for one channel pane makes the whole group.
    ASSERT_NE(raster.LockPane(rpG), nullptr);
    // The pixel {10, 20, 30} is blue 10, green 20, red 30, so the red pane shows 30 and the blue
    // pane 10.
    EXPECT_EQ(PixelAt(raster, rpR, 1, 0), Grey(30));
    EXPECT_EQ(PixelAt(raster, rpG, 1, 0), Grey(20));
    EXPECT_EQ(PixelAt(raster, rpB, 1, 0), Grey(10));
    EXPECT_EQ(PixelAt(raster, rpR, 0, 1), Grey(0));
    // A snapshot: a later change of the colour pane does not reach it through LockPane.
    SetPixel(raster, rpRGB, 1, 0, {99, 99, 99});
    raster.LockPane(rpR);
    EXPECT_EQ(PixelAt(raster, rpR, 1, 0), Grey(30));
    // SplitRGBPanes recomputes.
    raster.SplitRGBPanes();
    EXPECT_EQ(PixelAt(raster, rpR, 1, 0), Grey(99));
    EXPECT_EQ(raster.GetPane(rpHLS), nullptr);
    EXPECT_EQ(raster.GetPane(rpAlpha), nullptr);
}

// Without SetSize there are no pixels to derive from. The list takes panes from the channel,
// opacity and hue groups, as each group has to handle the empty raster.
TEST(RasterPanes, DerivedPanesOfAnEmptyRasterAreNull) {
    TRaster raster;
    for (TRasterPane pane : {rpR, rpAlpha, rpAlphaBetha, rpS}) EXPECT_EQ(raster.LockPane(pane), nullptr);
}

TEST(RasterPanes, OpacityComesFromTheAssignedTransparentColour) {
    // Opacity is 0 where a pixel equals the assigned colour and 255 elsewhere. The second row
    // skips the setter altogether, which differs from assigning colour 0: nothing is transparent
    // then. The last row swaps red and blue to catch a comparison that reads the channels in the
    // wrong order.
    struct TCase {
        const char* Name;
        bool Assign;
        TColor Transparent;
        uint8_t WhitePixel, OtherPixel;
    } cases[] = {
        {"white assigned", true, 0x00FFFFFF, 0, 255},
        {"nothing assigned", false, 0, 255, 255},
        {"the other pixel's colour", true, 0x00010203, 255, 0}, // R 3, G 2, B 1
        {"its channels the other way round", true, 0x00030201, 255, 255},
    };
    for (const TCase& c : cases) {
        TRaster raster;
        raster.SetSize(2, 1, false);
        raster.LockPane(rpRGB);
        SetPixel(raster, rpRGB, 0, 0, {255, 255, 255});
        SetPixel(raster, rpRGB, 1, 0, {1, 2, 3});
        if (c.Assign) raster.SetTransparentColor(c.Transparent);
        ASSERT_NE(raster.LockPane(rpAlpha), nullptr) << c.Name;
        EXPECT_EQ(PixelAt(raster, rpAlpha, 0, 0), Grey(c.WhitePixel)) << c.Name;
        EXPECT_EQ(PixelAt(raster, rpAlpha, 1, 0), Grey(c.OtherPixel)) << c.Name;
        // Locking the opacity pane must bring the background and the composed pane with it.
        EXPECT_NE(raster.GetPane(rpBetha), nullptr) << c.Name;
        EXPECT_NE(raster.GetPane(rpAlphaBetha), nullptr) << c.Name;
    }
}

TEST(RasterPanes, TheComposedPaneMixesColourOverBackgroundByOpacity) {
    TRaster raster;
    raster.SetSize(3, 1, false);
    raster.LockPane(rpRGB);
    for (int x = 0; x < 3; ++x) SetPixel(raster, rpRGB, x, 0, {200, 200, 200});
    // An opacity that is there already (from a file, say) survives.
    raster.InitPane(rpAlpha);
    // Opacity 0 must give the background, 255 the picture, and 128 a mix of both.
    SetPixel(raster, rpAlpha, 0, 0, Grey(0));
    SetPixel(raster, rpAlpha, 1, 0, Grey(255));
    SetPixel(raster, rpAlpha, 2, 0, Grey(128));
    raster.InitPane(rpBetha);
    SetPixel(raster, rpBetha, 0, 0, {7, 8, 9});
    raster.CreateAlphaBethaPanes();
    EXPECT_EQ(PixelAt(raster, rpAlphaBetha, 0, 0), (TBgr{7, 8, 9}));
    EXPECT_EQ(PixelAt(raster, rpAlphaBetha, 1, 0), Grey(200));
    // The background here is still as InitPane left it and adds nothing to the mix: 200 * 128 =
    // 25600, and 25600 / 255 cuts down to 100.
    EXPECT_EQ(PixelAt(raster, rpAlphaBetha, 2, 0), Grey(200 * 128 / 255));
    EXPECT_EQ(PixelAt(raster, rpAlpha, 2, 0), Grey(128));
}

TEST(RasterPanes, TheBackgroundShowsTheDefaultColourWhereThePictureHasIt) {
    TRaster raster;
    // Has to come before the colour pane is locked, since the pane is filled with the default
    // colour when it is made.
    raster.SetDefaultColor(0x00336699); // R 0x99, G 0x66, B 0x33
    raster.SetSize(2, 1, false);
    raster.LockPane(rpRGB); // filled with the default colour
    SetPixel(raster, rpRGB, 1, 0, {1, 2, 3});
    raster.LockPane(rpBetha);
    EXPECT_EQ(PixelAt(raster, rpBetha, 0, 0), (TBgr{0x33, 0x66, 0x99}));
    // A pixel that differs from the default colour leaves black in the background, not its own
    // colour.
    EXPECT_EQ(PixelAt(raster, rpBetha, 1, 0), Grey(0));
}

TEST(RasterPanes, HasAlphaDropsAndRebuildsTheOpacity) {
    TRaster raster;
    raster.SetSize(2, 1, false);
    raster.LockPane(rpRGB);
    SetPixel(raster, rpRGB, 0, 0, {255, 255, 255});
    raster.LockPane(rpAlphaBetha);
    ASSERT_TRUE(raster.HasAlpha());
    raster.SetHasAlpha(false);
    for (TRasterPane pane : {rpAlpha, rpBetha, rpAlphaBetha}) EXPECT_EQ(raster.GetPane(pane), nullptr);
    // Set before the opacity is rebuilt, because the rebuild compares the pixels with this colour.
    // Pixel 0 is white and becomes 0; pixel 1 was never drawn, differs from white and becomes 255.
    raster.SetTransparentColor(0x00FFFFFF);
    raster.SetHasAlpha(true);
    ASSERT_TRUE(raster.HasAlpha());
    EXPECT_EQ(PixelAt(raster, rpAlpha, 0, 0), Grey(0));
    EXPECT_EQ(PixelAt(raster, rpAlpha, 1, 0), Grey(255));
    // Only the opacity: the rest of the group waits for the BMP output.
    EXPECT_EQ(raster.GetPane(rpBetha), nullptr);
    EXPECT_EQ(raster.GetPane(rpAlphaBetha), nullptr);
    // True again while it exists changes nothing.
    SetPixel(raster, rpAlpha, 1, 0, Grey(7));
    raster.SetHasAlpha(true);
    EXPECT_EQ(PixelAt(raster, rpAlpha, 1, 0), Grey(7));
}

TEST(RasterPanes, HueLightnessSaturationConversionsRoundHalfToEven) {
    struct TCase {
        uint8_t R, G, B, H, L, S;
    } toHls[] = {
        {255, 0, 0, 255, 128, 255},
        {0, 255, 0, 85, 128, 255},
        {128, 128, 128, 0, 128, 0},
        // Lightness 253 / 2 = 126.5 and 1 / 2 = 0.5 go to the even neighbour.
        {253, 0, 0, 255, 126, 255},
        {1, 0, 0, 255, 0, 255},
        {0, 0, 255, 170, 128, 255},
        {255, 255, 255, 0, 255, 0},
    };
    for (const TCase& c : toHls) {
        uint8_t h, l, s;
        TRaster::RGBToHLS(c.R, c.G, c.B, h, l, s);
        EXPECT_EQ((std::vector<int>{h, l, s}), (std::vector<int>{c.H, c.L, c.S}))
            << int(c.R) << "," << int(c.G) << "," << int(c.B);
    }
    // The way back is not exact. Pure red was stored with lightness 128 instead of 127.5, so its
    // low channels return as 2 * 128 - 255 = 1 and not 0.
    struct TBack {
        uint8_t H, L, S, R, G, B;
    } toRgb[] = {{0, 128, 0, 128, 128, 128}, {255, 128, 255, 255, 1, 1}, {85, 128, 255, 1, 255, 1}, {0, 0, 0, 0, 0, 0}};
    for (const TBack& c : toRgb) {
        uint8_t r, g, b;
        TRaster::HLSToRGB(c.H, c.L, c.S, r, g, b);
        EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.R, c.G, c.B}))
            << int(c.H) << "," << int(c.L) << "," << int(c.S);
    }
}

TEST(RasterPanes, TheHlsGroupHoldsTheComponentsAndTheRoundTrip) {
    TRaster raster;
    raster.SetSize(2, 1, false);
    raster.LockPane(rpRGB);
    SetPixel(raster, rpRGB, 0, 0, {0, 0, 255}); // pure red
    SetPixel(raster, rpRGB, 1, 0, {128, 128, 128});
    ASSERT_NE(raster.LockPane(rpL), nullptr);
    EXPECT_EQ(PixelAt(raster, rpH, 0, 0), Grey(255));
    EXPECT_EQ(PixelAt(raster, rpL, 0, 0), Grey(128));
    EXPECT_EQ(PixelAt(raster, rpS, 0, 0), Grey(255));
    // The composed HLS pane holds the colour after both conversions, so the rounding loss shows:
    // red {0, 0, 255} becomes {1, 1, 255}, while grey 128 survives unchanged.
    EXPECT_EQ(PixelAt(raster, rpHLS, 0, 0), (TBgr{1, 1, 255}));
    EXPECT_EQ(PixelAt(raster, rpHLS, 1, 0), Grey(128));
    EXPECT_EQ(PixelAt(raster, rpS, 1, 0), Grey(0));
}

TEST(RasterPanes, FlippingTwiceRestoresEveryPane) {
    TRaster raster;
    raster.SetSize(5, 7, false); // odd height: the middle row stays
    raster.LockPane(rpRGB);
    Testing::FillDistinct(raster, rpRGB, 1);
    raster.LockPane(rpR);
    raster.LockPane(rpAlpha);
    Testing::FillDistinct(raster, rpAlpha, 2);
    std::vector<std::vector<uint8_t>> before;
    // Taken after the last fill, so that it holds the final contents. rpBetha was never locked by
    // name; it exists because locking rpAlpha made it. The loop after the second flip must list
    // the panes in this same order, as it walks the copies by index.
    for (TRasterPane pane : {rpRGB, rpR, rpAlpha, rpBetha}) before.push_back(PaneBytes(raster, pane));
    raster.FlipVertical();
    // With 7 rows, row y trades places with row 6 - y: row 0 now shows the old row 6, and row 3
    // stays where it is.
    EXPECT_EQ(PixelAt(raster, rpRGB, 2, 0), Testing::Distinct(2, 6, 1));
    EXPECT_EQ(PixelAt(raster, rpRGB, 4, 3), Testing::Distinct(4, 3, 1));
    EXPECT_EQ(PixelAt(raster, rpAlpha, 0, 6), Testing::Distinct(0, 0, 2));
    raster.FlipVertical();
    size_t i = 0;
    for (TRasterPane pane : {rpRGB, rpR, rpAlpha, rpBetha}) EXPECT_EQ(PaneBytes(raster, pane), before[i++]) << pane;

    // A picture of one row has no partner row to swap with and must come through unchanged.
    TRaster row;
    row.SetSize(3, 1, false);
    row.LockPane(rpRGB);
    Testing::FillDistinct(row, rpRGB, 3);
    const auto single = PaneBytes(row, rpRGB);
    row.FlipVertical();
    EXPECT_EQ(PaneBytes(row, rpRGB), single);
}

TEST(RasterPanes, InvertAndMergeRowsWorkOnPixelsOnly) {
    TRaster raster;
    raster.SetSize(3, 2, false); // rows of 9 pixel bytes and 3 padding bytes
    raster.LockPane(rpRGB);
    Testing::FillDistinct(raster, rpRGB, 5);
    // InvertRows expects a TPaneRows as its context, naming raster and pane, whereas MergeRows
    // below takes the raster itself. Passing the wrong one would compile, since the context is an
    // untyped pointer.
    TRaster::TPaneRows rows{&raster, rpRGB};
    raster.ForRowRanges(&TRaster::InvertRows, &rows, raster.GetHeight());
    const TBgr d = Testing::Distinct(2, 1, 5);
    EXPECT_EQ(PixelAt(raster, rpRGB, 2, 1), (TBgr{uint8_t(255 - d.B), uint8_t(255 - d.G), uint8_t(255 - d.R)}));
    // Inverting whole rows instead of pixels would turn these zero bytes into 255.
    for (int y = 0; y < 2; ++y)
        for (int pad = 9; pad < 12; ++pad) EXPECT_EQ(raster.PaneRow(rpRGB, y)[pad], 0);

    // Merge takes each channel from the average of its channel pane's pixel.
    raster.SplitRGBPanes();
    // These pixels are deliberately not grey, to show the averaging: (10 + 20 + 30) / 3 = 20, (1 +
    // 1 + 2) / 3 cuts down to 1, and (90 + 90 + 91) / 3 to 90.
    SetPixel(raster, rpR, 0, 0, {10, 20, 30}); // red 20
    SetPixel(raster, rpG, 0, 0, {1, 1, 2});    // green 1
    SetPixel(raster, rpB, 0, 0, {90, 90, 91}); // blue 90
    raster.ForRowRanges(&TRaster::MergeRows, &raster, raster.GetHeight());
    EXPECT_EQ(PixelAt(raster, rpRGB, 0, 0), (TBgr{90, 1, 20}));
}
