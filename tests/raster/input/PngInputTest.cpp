/*
 * Encodes small pictures as PNG bytes in memory, loads them into a TRaster and compares its panes
 * with the source picture or with values worked out by hand. The cases differ by colour type: some
 * files give a colour and an opacity pane, while grey and palette files are drawn onto a white
 * surface and keep no opacity. Sample depth and interlacing must not change the pixels. The last
 * test goes the other way and loads what the raster itself has saved.
 */
#include <gtest/gtest.h>

#include "InputChecks.h"
#include "InputFixtures.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/Raster.h"

using namespace Varno::Common;
using namespace Varno::Common::Raster;
using namespace Testing;

namespace {

TBgr Grey(uint8_t v) { return {v, v, v}; }

// A grey + alpha file (colour type 4) of one row.
TBytes GreyAlphaRow(const std::vector<std::pair<uint8_t, uint8_t>>& pixels) {
    // One row of 8-bit samples, not interlaced. The inner braces make the single empty row that
    // the loop below appends to; without them Rows[0] would not exist.
    TPngLayout layout{static_cast<int32_t>(pixels.size()), 1, 4, 8, false, {{}}, {}, {}};
    for (auto [grey, alpha] : pixels) layout.Rows[0].insert(layout.Rows[0].end(), {grey, alpha});
    return EncodePng(layout);
}

} // namespace

TEST(PngInput, ColourTypeTwoCopiesTheRows) {
    const TPicture picture = DistinctPicture(13, 6, 3);
    TRaster raster;
    Load(raster, EncodePng(picture));
    ExpectPaneIs(raster, rpRGB, picture);
    EXPECT_FALSE(raster.HasAlpha());
    EXPECT_EQ(raster.GetPane(rpBetha), nullptr);
}

TEST(PngInput, ColourTypeSixGivesTheColourTheOpacityAndADefaultBackground) {
    const TPicture picture = DistinctPicture(11, 5, 4, true);
    TRaster raster;
    // The value reads 0x00BBGGRR, so the background pane checked below holds blue 0x33, green 0x66
    // and red 0x99.
    raster.SetDefaultColor(0x00336699);
    Load(raster, EncodePng(picture));
    ASSERT_TRUE(raster.HasAlpha());
    ExpectPaneIs(raster, rpRGB, picture); // not composed
    ExpectPaneIs(raster, rpAlpha, AlphaAsGrey(picture));
    ASSERT_NE(raster.GetPane(rpBetha), nullptr);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 11; ++x) ASSERT_EQ(PixelAt(raster, rpBetha, x, y), (TBgr{0x33, 0x66, 0x99}));
    EXPECT_EQ(raster.GetPane(rpAlphaBetha), nullptr);
}

TEST(PngInput, GreyWithAlphaDrawnOnlyInBlackBecomesWhiteWithInvertedOpacity) {
    TRaster raster;
    // With grey 0 in each pixel the picture becomes white and the opacity turns into 255 - alpha:
    // 0 gives 255, 200 gives 55 and 255 gives 0.
    Load(raster, GreyAlphaRow({{0, 0}, {0, 200}, {0, 255}}));
    ASSERT_TRUE(raster.HasAlpha());
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(raster, rpRGB, x, 0), Grey(255)) << x;
    EXPECT_EQ(PixelAt(raster, rpAlpha, 0, 0), Grey(255));
    EXPECT_EQ(PixelAt(raster, rpAlpha, 1, 0), Grey(55));
    EXPECT_EQ(PixelAt(raster, rpAlpha, 2, 0), Grey(0));

    // One grey that is not 0 keeps the greys and the opacity as stored; grey 0 stays as the pane began.
    Load(raster, GreyAlphaRow({{0, 0}, {90, 200}, {0, 255}}));
    // The second load goes into the same raster, so it also has to replace the white pixels and
    // inverted opacity of the first. Opacity 200 now stays 200 instead of becoming 55.
    EXPECT_EQ(PixelAt(raster, rpRGB, 0, 0), Grey(0));
    EXPECT_EQ(PixelAt(raster, rpRGB, 1, 0), Grey(90));
    EXPECT_EQ(PixelAt(raster, rpAlpha, 0, 0), Grey(0));
    EXPECT_EQ(PixelAt(raster, rpAlpha, 1, 0), Grey(200));
    EXPECT_EQ(PixelAt(raster, rpAlpha, 2, 0), Grey(255));
}

TEST(PngInput, GreyAndPaletteFilesAreDrawnOntoWhite) {
    // The last two lists of a layout are the palette, in R, G, B triples, and the transparency
    // data. For a grey file the latter is one 16-bit number, high byte first, so {0, 5} makes grey
    // 5 transparent. Expected is in B, G, R order: palette entry 200, 100, 0 at alpha 128 comes
    // out as blue 127, green 177, red 227.
    struct TCase {
        const char* Name;
        TPngLayout Layout;
        std::vector<TBgr> Expected;
    } cases[] = {
        {"grey 8 bits", {3, 1, 0, 8, false, {{0, 77, 255}}, {}, {}}, {Grey(0), Grey(77), Grey(255)}},
        // 1-bit grey: 1 0 1 in the top bits.
        {"grey 1 bit", {3, 1, 0, 1, false, {{0xA0}}, {}, {}}, {Grey(255), Grey(0), Grey(255)}},
        {"grey with a transparent grey", {3, 1, 0, 8, false, {{5, 6, 5}}, {}, {0, 5}}, {Grey(255), Grey(6), Grey(255)}},
        {"palette with transparency",
         {3, 1, 3, 8, false, {{0, 1, 2}}, {10, 20, 30, 40, 50, 60, 200, 100, 0}, {0, 255, 128}},
         // alpha 0: the white surface; 255: the colour; 128: (c x 128 + 255 x 127) / 255.
         {Grey(255), TBgr{60, 50, 40},
          TBgr{uint8_t((0 * 128 + 255 * 127) / 255), uint8_t((100 * 128 + 255 * 127) / 255),
               uint8_t((200 * 128 + 255 * 127) / 255)}}},
    };
    for (const TCase& c : cases) {
        TRaster raster;
        raster.SetDefaultColor(0x000000FF); // the drawing surface is white all the same
        Load(raster, EncodePng(c.Layout));
        ASSERT_EQ(raster.GetWidth(), 3) << c.Name;
        // Transparency is already blended into the colours, so none is left to report.
        EXPECT_FALSE(raster.HasAlpha()) << c.Name;
        for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(raster, rpRGB, x, 0), c.Expected[x]) << c.Name << " pixel " << x;
    }
}

TEST(PngInput, SixteenBitAndInterlacedFilesGiveTheEightBitPixels) {
    const TPicture picture = DistinctPicture(17, 9, 6, true);
    TRaster raster;
    Load(raster, EncodePng(picture, true));
    ExpectPaneIs(raster, rpRGB, picture, 0, 0, "interlaced");
    ExpectPaneIs(raster, rpAlpha, AlphaAsGrey(picture), 0, 0, "interlaced");

    // Colour type 2 has no alpha, so the opacity of the source picture is left out here.
    TPngLayout wide{17, 9, 2, 16, false, {}, {}, {}};
    for (int y = 0; y < 9; ++y) {
        TBytes row;
        for (int x = 0; x < 17; ++x) {
            // The picture holds B, G, R and PNG wants R, G, B, hence the order 2, 1, 0. Writing a
            // byte twice makes 0x12 into 0x1212, which gives 0x12 again by taking the high byte or
            // by dividing by 257.
            const uint8_t* p = picture.At(x, y);
            for (int c : {2, 1, 0}) row.insert(row.end(), {p[c], p[c]}); // v x 257
        }
        wide.Rows.push_back(row);
    }
    Load(raster, EncodePng(wide));
    ExpectPaneIs(raster, rpRGB, picture, 0, 0, "16 bits");
}

TEST(PngInput, OurPngWriterReadsBackPixelForPixel) {
    TRaster source;
    source.SetSize(31, 17, false);
    source.LockPane(rpRGB);
    Testing::FillDistinct(source, rpRGB, 12);
    // Opaque comes first because both rounds use the same source, and the opacity pane stays once
    // it is made.
    for (bool alpha : {false, true}) {
        if (alpha) {
            source.InitPane(rpAlpha);
            for (int y = 0; y < 17; ++y)
                for (int x = 0; x < 31; ++x) SetPixel(source, rpAlpha, x, y, Grey(uint8_t(x * 8 + y)));
        }
        Streams::TMemoryStream png;
        source.SavePNGImageToStream(png);
        png.SetPosition(0);
        TRaster copy;
        copy.LoadFromStream(png);
        ASSERT_EQ(copy.GetWidth(), 31);
        // A row is compared over its 31 x 3 pixel bytes only, so padding after them does not
        // count.
        for (TRasterPane pane : alpha ? std::vector{rpRGB, rpAlpha} : std::vector{rpRGB})
            for (int y = 0; y < 17; ++y)
                ASSERT_EQ(0, std::memcmp(copy.PaneRow(pane, y), source.PaneRow(pane, y), 31 * 3))
                    << pane << " row " << y;
        EXPECT_EQ(copy.HasAlpha(), alpha);
    }
}
