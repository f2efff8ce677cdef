// TLibImage without a library: row sizes for any pixel size, the planes that
// AllocateImage makes, the moves of TransferPixels, the row checks, the size
// limit and drawing.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster/Graphic.h"
#include "raster/decoding/PictureLimits.h"
#include "raster/webp/LibImage.h"
#include "ExpectThrow.h"

namespace {

using Varno::Common::Raster::EPictureTooLarge;
using Varno::Common::Raster::ERangeError;
using Varno::Common::Raster::TBitmap24;
using Varno::Common::Raster::TLibImage;

// A binding of given pixel and alpha sizes that reads and writes nothing.
class TTestImage : public TLibImage {
public:
    TTestImage(uint32_t pixelBits, uint32_t alphaBits, uint32_t width, uint32_t height)
        : FPixelBits(pixelBits), FAlphaBits(alphaBits) {
        InitBlank(width, height, alphaBits != 0);
    }
    void LoadFromStream(Varno::Common::Streams::TStream&) override {}
    void SaveToStream(Varno::Common::Streams::TStream&) override {}
    uint32_t GetPixelSize() const override { return FPixelBits; }
    uint32_t GetAlphaPixelSize() const override { return FAlphaBits; }

private:
    uint32_t FPixelBits;
    uint32_t FAlphaBits;
};

TEST(LibImage, RowSizesRoundUpOnlyBelowEightBitsAPixel) {
    struct TCase {
        uint32_t PixelBits, AlphaBits, Width;
        uint64_t RowSize, AlphaRowSize;
    };
    const TCase cases[] = {
        {1, 0, 9, 2, 0},   {4, 0, 3, 2, 0},   {4, 0, 4, 2, 0},  {8, 0, 5, 5, 0},
        {24, 0, 5, 15, 0}, {32, 8, 5, 20, 5}, {16, 8, 3, 6, 3}, {32, 8, 2, 8, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.PixelBits << "/" << c.AlphaBits << " bits, width " << c.Width);
        TTestImage image(c.PixelBits, c.AlphaBits, c.Width, 3);
        EXPECT_EQ(image.GetRowSize(), c.RowSize);
        EXPECT_EQ(image.GetAlphaRowSize(), c.AlphaRowSize);
        EXPECT_EQ(image.GetDataSize(), c.RowSize * 3);
        EXPECT_EQ(image.AlphaRowSize(), c.AlphaRowSize);
        EXPECT_EQ(image.ImageRowSize(), c.RowSize - c.AlphaRowSize);
    }
}

TEST(LibImage, AllocateImageGivesBlackColourAndOpaqueAlpha) {
    TTestImage image(32, 8, 2, 2);
    EXPECT_TRUE(image.HasAlpha());
    EXPECT_EQ(image.ImageRowSize(), 6u);
    EXPECT_EQ(image.AlphaRowSize(), 2u);
    EXPECT_EQ(image.GetDataSize(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(image.ImageData(), image.ImageData() + 12), std::vector<uint8_t>(12, 0));
    EXPECT_EQ(std::vector<uint8_t>(image.AlphaData(), image.AlphaData() + 4), std::vector<uint8_t>(4, 255));

    TTestImage opaque(24, 0, 2, 2);
    EXPECT_FALSE(opaque.HasAlpha());
    EXPECT_EQ(opaque.AlphaData(), nullptr);
    EXPECT_EQ(opaque.AlphaRowSize(), 0u);
    EXPECT_EQ(opaque.ImageRowSize(), 6u);
}

TEST(LibImage, TransferPixelsSplitsAndJoinsInterleavedPixels) {
    TTestImage image(32, 8, 3, 2);
    std::vector<uint8_t> interleaved(24);
    for (std::size_t i = 0; i < interleaved.size(); ++i) interleaved[i] = static_cast<uint8_t>(i + 1);
    image.TransferPixels(interleaved.data(), true);
    // Pixel i is bytes 4i+1 .. 4i+4: three colour bytes, then the alpha byte.
    EXPECT_EQ(std::vector<uint8_t>(image.GetScanline(1), image.GetScanline(1) + 9),
              (std::vector<uint8_t>{13, 14, 15, 17, 18, 19, 21, 22, 23}));
    EXPECT_EQ(std::vector<uint8_t>(image.GetAlphaScanline(0), image.GetAlphaScanline(0) + 3),
              (std::vector<uint8_t>{4, 8, 12}));

    std::vector<uint8_t> back(24, 0);
    image.TransferPixels(back.data(), false);
    EXPECT_EQ(back, interleaved);
}

TEST(LibImage, RowsOutsideThePictureAreRangeErrors) {
    TTestImage image(32, 8, 4, 3);
    EXPECT_EQ(image.GetScanline(2), image.ImageData() + 2 * 12);
    struct TCase {
        int32_t Row;
        bool Alpha;
        const char* Message;
    };
    const TCase cases[] = {
        {3, false, "Scanline range check error: height 3, requested row 3"},
        {-1, false, "Scanline range check error: height 3, requested row -1"},
        {3, true, "Alpha Scanline range check error: height 3, requested row 3"},
    };
    for (const TCase& c : cases) {
        EXPECT_TRUE(TesseraTest::Throws<ERangeError>(
            [&] { c.Alpha ? image.GetAlphaScanline(c.Row) : image.GetScanline(c.Row); }, c.Message))
            << "row " << c.Row << " was accepted";
    }
}

// The decoders' memory limit for one test.
class TMemoryLimit {
public:
    explicit TMemoryLimit(int64_t bytes) : FPrevious(Varno::Common::Raster::SetDecoderMemoryLimit(bytes)) {}
    ~TMemoryLimit() { Varno::Common::Raster::SetDecoderMemoryLimit(FPrevious); }
    TMemoryLimit(const TMemoryLimit&) = delete;
    TMemoryLimit& operator=(const TMemoryLimit&) = delete;

private:
    int64_t FPrevious;
};

TEST(LibImage, PicturesBeyondTheLimitsAreRefusedBeforeAllocation) {
    {
        // 4 bytes a pixel: 240 pixels fit 960 bytes, 256 do not fit 1,000.
        TMemoryLimit limit(1000);
        EXPECT_NO_THROW(TTestImage(32, 8, 15, 16));
        EXPECT_TRUE(TesseraTest::Throws<EPictureTooLarge>(
            [&] { TTestImage(32, 8, 16, 16); },
            "LibImage picture of 16 x 16 pixels is too large: loading it needs more than the "
            "limit of 1000 bytes."));
    }
    {
        // Within any memory limit, a pane of 30,000 x 30,000 pixels would still not fit 32 bits.
        TMemoryLimit limit(int64_t{1} << 40);
        EXPECT_THROW(TTestImage(24, 0, 30000, 30000), EPictureTooLarge);
    }
    // A side above 2^31 - 1, also with no rows, would not be a width.
    EXPECT_THROW(TTestImage(32, 0, 0x80000000u, 1), EPictureTooLarge);
    EXPECT_THROW(TTestImage(32, 0, 0xFFFFFFFFu, 0), EPictureTooLarge);
    // Without pixels nothing is allocated and nothing refused.
    TTestImage empty(32, 8, 5, 0);
    EXPECT_EQ(empty.ImageData(), nullptr);
    EXPECT_EQ(empty.GetDataSize(), 0u);
}

TEST(LibImage, DrawBlendsByAlphaAndClipsToTheTarget) {
    TTestImage image(32, 8, 2, 2);
    // Pixels (blue, green, red, alpha): opaque red, transparent, half blue, opaque grey.
    uint8_t pixels[16] = {0, 0, 255, 255, 9, 9, 9, 0, 255, 0, 0, 128, 50, 50, 50, 255};
    image.TransferPixels(pixels, true);

    TBitmap24 target(3, 3); // white
    target.LockSurface();
    image.Draw(target, 1, 1);
    const uint8_t* row1 = target.ScanLine(1);
    const uint8_t* row2 = target.ScanLine(2);
    EXPECT_EQ(std::vector<uint8_t>(row1, row1 + 9), (std::vector<uint8_t>{255, 255, 255, 0, 0, 255, 255, 255, 255}));
    // 255 x 128 + 255 x 127 = 255 x 255 for blue; 255 x 127 / 255 = 127 for green and red.
    EXPECT_EQ(std::vector<uint8_t>(row2, row2 + 9), (std::vector<uint8_t>{255, 255, 255, 255, 127, 127, 50, 50, 50}));
    const uint8_t* row0 = target.ScanLine(0);
    EXPECT_EQ(std::vector<uint8_t>(row0, row0 + 9), std::vector<uint8_t>(9, 255));

    // Partly off the target on the top-left: only the opaque grey pixel lands, at (0, 0).
    TBitmap24 corner(2, 2);
    corner.LockSurface();
    image.Draw(corner, -1, -1);
    EXPECT_EQ(std::vector<uint8_t>(corner.ScanLine(0), corner.ScanLine(0) + 6),
              (std::vector<uint8_t>{50, 50, 50, 255, 255, 255}));
}

} // namespace
