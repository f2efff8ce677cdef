/*
 * Encodes smooth pictures with libjpeg, loads them into a raster and compares the colour pane with
 * the source pixels, within a tolerance because JPEG is lossy. Baseline, progressive and grey
 * files must read back in their own colours and leave no red channel pane. A file that opens with
 * Adobe's segment must come back with red and blue exchanged, and its channel panes must agree
 * with the exchanged colours.
 */
#include <gtest/gtest.h>

#include "InputChecks.h"
#include "DebugMessageCapture.h"
#include "InputFixtures.h"
#include "raster/Raster.h"

using namespace Varno::Common::Raster;
using namespace Testing;

namespace {

TPicture RedBlueExchanged(TPicture picture) {
    for (size_t i = 0; i < picture.Bgr.size(); i += 3) std::swap(picture.Bgr[i], picture.Bgr[i + 2]);
    return picture;
}

} // namespace

TEST(JpegInput, EncodedPicturesReadBackWithinTolerance) {
    const TPicture picture = SmoothPicture(48, 40);
    TPicture grey = picture;
    // A grey file keeps only luma, so the expected picture repeats one channel three times; green
    // is taken because it weighs most in luma (0.587).
    for (size_t i = 0; i < grey.Bgr.size(); i += 3) grey.Bgr[i] = grey.Bgr[i + 2] = grey.Bgr[i + 1];
    struct TCase {
        const char* Name;
        TJpegKind Kind;
        const TPicture& Expected;
    } cases[] = {{"baseline", TJpegKind::jkJfif, picture},
                 {"progressive", TJpegKind::jkProgressive, picture},
                 {"grey", TJpegKind::jkGrey, grey}};
    for (const TCase& c : cases) {
        TRaster raster;
        TesseraTest::TDebugMessageCapture messages;
        Load(raster, EncodeJpeg(picture, c.Kind));
        ExpectPaneIs(raster, rpRGB, c.Expected, 10, 1.5, c.Name);
        EXPECT_EQ(raster.GetPane(rpR), nullptr) << c.Name;
        EXPECT_TRUE(messages.Texts().empty()) << c.Name;
    }
}

TEST(JpegInput, AnAdobeSegmentFirstExchangesRedAndBlue) {
    const TPicture picture = SmoothPicture(32, 24);
    const TBytes adobe = EncodeJpeg(picture, TJpegKind::jkAdobeRgb);
    const TBytes jfif = EncodeJpeg(picture, TJpegKind::jkJfif);
    // Bytes 0 and 1 are the start-of-image marker, so bytes 2 and 3 name the first segment: FF EE
    // is APP14, FF E0 is APP0.
    ASSERT_EQ((TBytes{adobe[2], adobe[3]}), (TBytes{0xFF, 0xEE}));
    ASSERT_EQ((TBytes{jfif[2], jfif[3]}), (TBytes{0xFF, 0xE0}));

    TRaster raster;
    Load(raster, adobe);
    ExpectPaneIs(raster, rpRGB, RedBlueExchanged(picture), 10, 1.5, "Adobe");
    // The exchanged channel panes stay and match the new colour pane.
    ASSERT_NE(raster.GetPane(rpR), nullptr);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const TBgr colour = PixelAt(raster, rpRGB, x, y);
            ASSERT_EQ(PixelAt(raster, rpR, x, y), (TBgr{colour.R, colour.R, colour.R}));
            ASSERT_EQ(PixelAt(raster, rpB, x, y), (TBgr{colour.B, colour.B, colour.B}));
            ASSERT_EQ(PixelAt(raster, rpG, x, y), (TBgr{colour.G, colour.G, colour.G}));
        }

    // The same raster is used again, so an exchange carried over from the Adobe file would show
    // here.
    Load(raster, jfif);
    ExpectPaneIs(raster, rpRGB, picture, 10, 1.5, "JFIF");
}
