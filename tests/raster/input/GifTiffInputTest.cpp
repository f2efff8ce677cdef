/*
 * Checks that GIF and TIFF files, encoded in memory by the fixtures, load into TRaster with the
 * expected pixels. Each test makes a picture, encodes it, loads it and compares the RGB pane.
 * Transparent pixels are expected to end up on a white ground.
 */
#include <gtest/gtest.h>

#include "InputChecks.h"
#include "InputFixtures.h"
#include "raster/Raster.h"

using namespace Varno::Common::Raster;
using namespace Testing;

TEST(GifInput, TheFirstPictureReadsBackThroughItsPalette) {
    // Both files carry the same indices; the interlaced one stores its rows in four passes, and
    // the reader has to put them back in order.
    for (bool interlaced : {false, true}) {
        TGifLayout layout = GreyGif(23, 19);
        layout.Interlaced = interlaced;
        TRaster raster;
        Load(raster, EncodeGif(layout));
        ExpectPaneIs(raster, rpRGB, GreyGifPicture(layout), 0, 0, interlaced ? "interlaced" : "sequential");
        EXPECT_FALSE(raster.HasAlpha());
    }
}

TEST(GifInput, TransparentAndUncoveredPixelsStayWhite) {
    // A 3 x 2 picture at (1, 1) on a 5 x 4 screen; index 1 is transparent.
    TGifLayout layout{5, 4, 1, 1, 3, 2, false, 1, {10, 20, 30, 0, 0, 0, 200, 100, 50, 0, 0, 0}, {0, 1, 2, 2, 1, 0}};
    TRaster raster;
    // A default colour other than white, so white around the picture cannot have come from this
    // setting.
    raster.SetDefaultColor(0x000000FF);
    Load(raster, EncodeGif(layout));
    ASSERT_EQ(raster.GetWidth(), 5);
    ASSERT_EQ(raster.GetHeight(), 4);
    const TBgr white{255, 255, 255};
    // The palette is in red, green, blue order and TBgr is reversed: 10, 20, 30 becomes {30, 20,
    // 10}.
    const TBgr first{30, 20, 10}, third{50, 100, 200};
    const TBgr expected[4][5] = {{white, white, white, white, white},
                                 {white, first, white, third, white},
                                 {white, third, white, first, white},
                                 {white, white, white, white, white}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(raster, rpRGB, x, y), expected[y][x]) << x << "," << y;
}

TEST(TiffInput, LittleEndianFilesReadBackPixelForPixel) {
    const TPicture picture = DistinctPicture(21, 13, 30);
    TRaster raster;
    Load(raster, EncodeTiff(picture));
    ExpectPaneIs(raster, rpRGB, picture);
}

TEST(TiffInput, AlphaIsComposedOverWhite) {
    const TPicture picture = DistinctPicture(16, 8, 31, true);
    TPicture expected = picture;
    for (size_t i = 0; i < picture.Alpha.size(); ++i)
        for (size_t c = 0; c < 3; ++c) {
            const int a = picture.Alpha[i];
            // Rounds down: a byte of 100 with alpha 128 gives (12800 + 32385) / 255 = 177.
            expected.Bgr[3 * i + c] = uint8_t((picture.Bgr[3 * i + c] * a + 255 * (255 - a)) / 255);
        }
    TRaster raster;
    Load(raster, EncodeTiff(picture));
    // libtiff multiplies the alpha in with its own rounding.
    ExpectPaneIs(raster, rpRGB, expected, 2, 1.0);
    // Once composed over white, the alpha must not be kept as well, or drawing would apply it
    // twice.
    EXPECT_FALSE(raster.HasAlpha());
}
