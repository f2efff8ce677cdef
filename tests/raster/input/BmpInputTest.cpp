/*
 * Checks BMP reading from both sides: pictures saved by the raster's own writer must load back
 * unchanged, and files built from small hand-written layouts must give known pixels or be refused.
 * The layout tests share one path: a case table feeds BuildBmp, Load decodes the result into a
 * fresh raster, and PixelAt compares single pixels. Refused layouts must throw and leave the
 * raster without an image.
 */
#include <gtest/gtest.h>

#include "InputChecks.h"
#include "DebugMessageCapture.h"
#include "InputFixtures.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/Raster.h"
#include "raster/decoding/PictureLimits.h"

using namespace Varno::Common;
using namespace Varno::Common::Raster;
using namespace Testing;

// BMP rows are padded to multiples of four bytes. At three bytes a pixel, widths 1, 2, 3 and 4
// need 1, 2, 3 and 0 bytes of padding, so these widths cover every remainder.
TEST(BmpInput, OurBmpWriterReadsBackByteForByte) {
    for (int32_t width : {1, 2, 3, 4, 5, 29}) {
        TRaster source;
        source.SetSize(width, 7, false);
        source.LockPane(rpRGB);
        Testing::FillDistinct(source, rpRGB, static_cast<uint32_t>(width));
        Streams::TMemoryStream bmp;
        source.SaveBitmapToStream(bmp);
        // Writing and reading share one stream position, so it must go back to the start before
        // the load.
        bmp.SetPosition(0);
        TRaster copy;
        copy.LoadFromStream(bmp);
        // Must stop the test on a mismatch, since the memcmp below reads source.PaneSize() bytes
        // from both panes.
        ASSERT_EQ(copy.PaneSize(), source.PaneSize()) << width;
        EXPECT_EQ(0, std::memcmp(copy.GetPane(rpRGB), source.GetPane(rpRGB), static_cast<size_t>(source.PaneSize())))
            << "width " << width;
        // The reader must consume the whole file, with nothing left over after the last row.
        EXPECT_EQ(bmp.GetPosition(), bmp.GetSize());
    }
}

TEST(BmpInput, EveryRowLayoutGivesThePixels) {
    // Four pixels in a 4 x 2 picture: the top row is red, green, blue, white; the bottom row black, grey, yellow, cyan.
    const TBgr red{0, 0, 255}, green{0, 255, 0}, blue{255, 0, 0}, white{255, 255, 255};
    const TBgr black{0, 0, 0}, grey{128, 128, 128}, yellow{0, 255, 255}, cyan{255, 255, 0};
    const TBgr top[4] = {red, green, blue, white}, bottom[4] = {black, grey, yellow, cyan};
    // Entries are 0x00RRGGBB while TBgr lists blue first: entry 1, 0xFF0000, is red, TBgr{0, 0,
    // 255}.
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                           0xFFFFFF, 0x808080, 0xFFFF00, 0x00FFFF};
    // Palette indices: top 1 2 3 4, bottom 0 5 6 7.
    struct TCase {
        const char* Name;
        // In order: width, height, bits per pixel, compression, colour table, bit masks, pixel
        // data. A positive height stores the bottom row first, a negative one the top row.
        TBmpLayout Layout;
    } cases[] = {
        {"8 bits", {4, 2, 8, 0, palette, {}, {0, 5, 6, 7, 1, 2, 3, 4}}},
        {"4 bits", {4, 2, 4, 0, palette, {}, {0x05, 0x67, 0, 0, 0x12, 0x34, 0, 0}}},
        {"top-down 8 bits", {4, -2, 8, 0, palette, {}, {1, 2, 3, 4, 0, 5, 6, 7}}},
        {"RLE8", {4, 2, 8, 1, palette, {}, {1, 0, 0, 3, 5, 6, 7, 0, 0, 0, 1, 1, 1, 2, 1, 3, 1, 4, 0, 1}}},
        {"RLE4", {4, 2, 4, 2, palette, {}, {1, 0x00, 0, 3, 0x56, 0x70, 0, 0, 0, 4, 0x12, 0x34, 0, 1}}},
        {"24 bits", {4, 2, 24, 0, {}, {}, {0, 0, 0,   128, 128, 128, 0,   255, 255, 255, 255, 0,
                                           0, 0, 255, 0,   255, 0,   255, 0,   0,   255, 255, 255}}},
        {"32 bits", {4, 2, 32, 0, {}, {}, {0, 0, 0,   9, 128, 128, 128, 9, 0,   255, 255, 9, 255, 255, 0,   9,
                                           0, 0, 255, 9, 0,   255, 0,   9, 255, 0,   0,   9, 255, 255, 255, 9}}},
        // 5-6-5 in bit fields: red 0xF800, green 0x07E0, blue 0x001F; grey 128 cannot be exact: 0x8410 gives 131, 129, 131.
        {"16 bits 5-6-5",
         {4,
          2,
          16,
          3,
          {},
          {0xF800, 0x07E0, 0x001F},
          {0, 0, 0x10, 0x84, 0xE0, 0xFF, 0xFF, 0x07, 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}}},
    };
    for (const TCase& c : cases) {
        TRaster raster;
        // Must exist before Load to catch what decoding reports; a valid layout must load without
        // any message.
        TesseraTest::TDebugMessageCapture messages;
        Load(raster, BuildBmp(c.Layout));
        ASSERT_EQ(raster.GetWidth(), 4) << c.Name;
        ASSERT_EQ(raster.GetHeight(), 2) << c.Name;
        EXPECT_TRUE(messages.Texts().empty()) << c.Name;
        // Tied to the case's name: renaming the case there alone would make grey be compared
        // exactly and fail.
        const bool approximate = std::string(c.Name) == "16 bits 5-6-5";
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(PixelAt(raster, rpRGB, x, 0), top[x]) << c.Name << " top " << x;
            // 0x8410 holds 16, 32, 16: 16 * 255 / 31 gives 131 and 32 * 255 / 63 gives 129, both
            // rounded down.
            if (approximate && x == 1)
                EXPECT_EQ(PixelAt(raster, rpRGB, x, 1), (TBgr{131, 129, 131})) << c.Name;
            else
                EXPECT_EQ(PixelAt(raster, rpRGB, x, 1), bottom[x]) << c.Name << " bottom " << x;
        }
    }
}

TEST(BmpInput, AnIndexPastTheColourTableIsBlack) {
    TRaster raster;
    // The table has one entry, so index 200 lies past it; the last two zeros only pad the row to
    // four bytes.
    Load(raster, BuildBmp({2, 1, 8, 0, {0x123456}, {}, {0, 200, 0, 0}}));
    EXPECT_EQ(PixelAt(raster, rpRGB, 0, 0), (TBgr{0x56, 0x34, 0x12}));
    EXPECT_EQ(PixelAt(raster, rpRGB, 1, 0), (TBgr{0, 0, 0}));
}

TEST(BmpInput, UnsupportedLayoutsAreRefusedBeforeAnyPixel) {
    struct TCase {
        const char* Name;
        // The data fills the rows the size calls for (2 x 4 bytes at 2 bits, 2 x 8 at 24), so it
        // is not a short file that causes the refusal.
        TBmpLayout Layout;
    } cases[] = {
        {"2 bits per pixel", {2, 2, 2, 0, {0, 0, 0, 0}, {}, TBytes(8, 0)}},
        {"JPEG compression", {2, 2, 24, 4, {}, {}, TBytes(16, 0)}},
        {"RLE8 with 24 bits", {2, 2, 24, 1, {}, {}, TBytes(16, 0)}},
        {"top-down RLE", {2, -2, 8, 1, std::vector<uint32_t>(2, 0), {}, {0, 1}}},
        {"no pixels", {0, 5, 24, 0, {}, {}, {}}},
    };
    for (const TCase& c : cases) {
        TRaster raster;
        EXPECT_THROW(Load(raster, BuildBmp(c.Layout)), EInvalidGraphic) << c.Name;
        EXPECT_FALSE(raster.HasImage()) << c.Name;
    }
}
