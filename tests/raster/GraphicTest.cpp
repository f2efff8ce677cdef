/*
 * Checks how a raster takes a picture from a graphic that draws itself, and the 24-bit bitmap that
 * serves as the drawing target. The raster takes the size of the graphic, hands it a locked bitmap
 * through Draw and keeps the result in the chosen pane. Pixels the graphic leaves out stay white,
 * and an error thrown while drawing reaches the caller.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "RasterFixtures.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/Graphic.h"
#include "raster/Raster.h"

using namespace Varno::Common::Raster;
using Testing::PixelAt;
using Testing::TBgr;

namespace {

// A picture of distinct pixels whose pixels with x == y are transparent.
class TTestGraphic final : public IGraphic {
public:
    TTestGraphic(int32_t w, int32_t h, bool fail = false) : FWidth(w), FHeight(h), FFail(fail) {}
    int32_t GetWidth() const override { return FWidth; }
    int32_t GetHeight() const override { return FHeight; }
    void Draw(TBitmap24& target, int32_t x0, int32_t y0) override {
        // The raster has to lock the surface before it calls Draw, because ScanLine throws on an
        // unlocked bitmap.
        EXPECT_TRUE(target.GetSurfaceLocked());
        if (FFail) throw std::runtime_error("cannot draw");
        for (int32_t y = 0; y < FHeight; ++y) {
            uint8_t* row = target.ScanLine(y + y0);
            for (int32_t x = 0; x < FWidth; ++x) {
                // A transparent pixel is simply not written, so whatever the target held before
                // shows through.
                if (x == y) continue;
                const TBgr c = Testing::Distinct(x, y, 4);
                row[3 * (x + x0)] = c.B;
                row[3 * (x + x0) + 1] = c.G;
                row[3 * (x + x0) + 2] = c.R;
            }
        }
    }

private:
    int32_t FWidth, FHeight;
    bool FFail;
};

void ExpectGraphicPixels(const TRaster& raster, TRasterPane pane) {
    for (int32_t y = 0; y < raster.GetHeight(); ++y)
        for (int32_t x = 0; x < raster.GetWidth(); ++x)
            EXPECT_EQ(PixelAt(raster, pane, x, y), (x == y ? TBgr{0xFF, 0xFF, 0xFF} : Testing::Distinct(x, y, 4)))
                << x << "," << y;
}

} // namespace

TEST(LoadPaneFromGraphic, ANewSizeDropsEveryPaneAndResizes) {
    TRaster raster;
    raster.SetDefaultColor(0x000000FF); // the transparent parts stay white all the same
    raster.SetSize(5, 5, false);
    raster.LockPane(rpRGB);
    raster.InitPane(rpAlpha);
    TTestGraphic graphic(3, 2);
    raster.LoadPaneFromGraphic(rpRGB, graphic);

    EXPECT_EQ(raster.GetWidth(), 3);
    EXPECT_EQ(raster.GetHeight(), 2);
    EXPECT_FALSE(raster.HasAlpha());
    const uint8_t* pane = raster.GetPane(rpRGB)->Bytes();
    ASSERT_EQ(raster.PaneSize(), 78);
    EXPECT_EQ(pane[0], 'B');
    // Little-endian BMP header fields: the file size at 2, the width at 18, the height at 22 and
    // the size of the pixel data at 34, here two rows of 12 bytes.
    EXPECT_EQ(Testing::U32(pane, 2), 78u);
    EXPECT_EQ(Testing::U32(pane, 18), 3u);
    EXPECT_EQ(Testing::U32(pane, 22), 2u);
    EXPECT_EQ(Testing::U32(pane, 34), 24u);
    ExpectGraphicPixels(raster, rpRGB);
    // The top row of the graphic is stored last.
    const TBgr topRight = Testing::Distinct(2, 0, 4);
    // Past the 54 header bytes, 12 skips the bottom row and 6 the two pixels to the left, 3 bytes
    // each with blue first.
    EXPECT_EQ(pane[54 + 12 + 6], topRight.B);
    for (int i : {9, 10, 11, 21, 22, 23}) EXPECT_EQ(pane[54 + i], 0) << "padding";
}

TEST(LoadPaneFromGraphic, TheSameSizeKeepsTheOtherPanes) {
    TRaster raster;
    raster.SetSize(4, 4, false);
    raster.LockPane(rpRGB);
    raster.InitPane(rpAlpha);
    Testing::FillDistinct(raster, rpAlpha, 8);
    const PBitmapData alpha = raster.GetPane(rpAlpha);
    TTestGraphic graphic(4, 4);
    raster.LoadPaneFromGraphic(rpRGB, graphic);
    // The same pointer as before: with the size unchanged, the alpha pane is not even allocated
    // again.
    EXPECT_EQ(raster.GetPane(rpAlpha), alpha);
    EXPECT_EQ(PixelAt(raster, rpAlpha, 1, 2), Testing::Distinct(1, 2, 8));
    ExpectGraphicPixels(raster, rpRGB);

    raster.LoadPaneFromGraphic(rpBetha, graphic); // any pane can receive a picture
    ExpectGraphicPixels(raster, rpBetha);
}

TEST(LoadPaneFromGraphic, FailuresPropagate) {
    TRaster raster;
    TTestGraphic failing(2, 2, true);
    EXPECT_THROW(raster.LoadPaneFromGraphic(rpRGB, failing), std::runtime_error);
    TTestGraphic negative(-1, 2);
    EXPECT_THROW(raster.LoadPaneFromGraphic(rpRGB, negative), Varno::Common::EArgumentError);
    EXPECT_EQ(raster.GetWidth(), 2); // sized from the failing graphic before it drew
}

TEST(Bitmap24, WritesAWhiteBmpFileImage) {
    TBitmap24 bitmap(2, 1);
    EXPECT_THROW(bitmap.ScanLine(0), Varno::Common::Exception) << "surface not locked";
    Varno::Common::Streams::TMemoryStream stream;
    bitmap.SaveToStream(stream);
    // 54 header bytes plus one row of 2 * 3 = 6 bytes padded to 8. The padding is zero, unlike the
    // white pixels.
    ASSERT_EQ(stream.GetSize(), 62);
    const auto* file = static_cast<const uint8_t*>(stream.GetMemory());
    for (int i = 54; i < 60; ++i) EXPECT_EQ(file[i], 0xFF);
    EXPECT_EQ(file[60], 0);
    EXPECT_EQ(file[61], 0);
    EXPECT_THROW(TBitmap24(-1, 1), Varno::Common::EArgumentError);
}
