/*
 * Checks that a picture's declared size is tested before memory is taken for it. The helpers make
 * small valid files and then overwrite the size fields, so a few bytes claim a picture of
 * gigabytes. Such files must raise EPictureTooLarge, leave the raster empty and send no debug
 * message. Further tests pin down the separate bound on one pane and the exact sum that is held
 * against the memory limit.
 */
#include <gtest/gtest.h>

#include "DebugMessageCapture.h"
#include "InputFixtures.h"
#include "raster/Raster.h"
#include "raster/decoding/PictureLimits.h"
#include "ExpectThrow.h"

using namespace Varno::Common;
using namespace Varno::Common::Raster;
using namespace Testing;

namespace {

void PutBe32(TBytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Width and height stand at bytes 16 and 20, after the 8-byte signature and the chunk's length and
// name. The checksum covers bytes 12 to 28, the name and 13 bytes of data, and is stored at 29.
TBytes PngOfSize(uint32_t width, uint32_t height) {
    TBytes png = EncodePng(DistinctPicture(2, 2, 1));
    PutBe32(png, 16, width);
    PutBe32(png, 20, height);
    // The header's CRC must stay right, or libpng stops at it: recompute over "IHDR" and its data.
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 12; i < 29; ++i) {
        crc ^= png[i];
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    PutBe32(png, 29, ~crc);
    return png;
}

// Searches for the baseline frame header, FF C0. Two bytes of length and one of precision follow
// the marker, then the height before the width, both high byte first.
TBytes JpegOfSize(uint16_t width, uint16_t height) {
    TBytes jpeg = EncodeJpeg(SmoothPicture(8, 8), TJpegKind::jkJfif);
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            return jpeg;
        }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// Changes only the logical screen, low byte first; the image inside stays 4 x 4, so the refusal
// must come from the screen size.
TBytes GifOfSize(uint16_t width, uint16_t height) {
    TBytes gif = EncodeGif(GreyGif(4, 4));
    gif[6] = uint8_t(width);
    gif[7] = uint8_t(width >> 8);
    gif[8] = uint8_t(height);
    gif[9] = uint8_t(height >> 8);
    return gif;
}

// Tags 256 and 257 are the image's width and length.
TBytes TiffOfSize(uint32_t width, uint32_t height) {
    TBytes tiff = EncodeTiff(DistinctPicture(4, 4, 1));
    SetTiffTag(tiff, 256, width);
    SetTiffTag(tiff, 257, height);
    return tiff;
}

// The directory says 16 x 16 and only the info header has the large size, so a check of the
// directory alone would let the icon pass.
TBytes IconOfSize(int32_t width, int32_t height) {
    TIconImage image{16, 16, width, height, 24, {}, TBytes(64, 0), {}, {}};
    return BuildIcon({image});
}

} // namespace

TEST(PictureLimits, HugeDeclaredSizesAreRefusedBeforeAllocation) {
    struct TCase {
        const char* Name;
        TBytes File;
        const char* Format;
    } cases[] = {
        {"PNG 20000 x 20000", PngOfSize(20000, 20000), "PNG picture of 20000 x 20000 pixels is too large"},
        {"JPEG 60000 x 60000", JpegOfSize(60000, 60000), "JPEG picture of 60000 x 60000 pixels is too large"},
        {"GIF 65535 x 65535", GifOfSize(65535, 65535), "GIF picture of 65535 x 65535 pixels is too large"},
        {"TIFF 100000 x 100000", TiffOfSize(100000, 100000), "TIFF picture of 100000 x 100000 pixels is too large"},
        {"BMP 40000 x 40000", BuildBmp({40000, 40000, 24, 0, {}, {}, {}}),
         "BMP picture of 40000 x 40000 pixels is too large"},
        {"BMP 1 bit, 2^31 - 1 wide", BuildBmp({0x7FFFFFFF, 1, 1, 0, {0, 0xFFFFFF}, {}, {}}),
         "BMP picture of 2147483647 x 1"},
        {"icon 30000 x 30000", IconOfSize(30000, 30000), "Icon picture of 30000 x 30000 pixels is too large"},
    };
    for (const TCase& c : cases) {
        TRaster raster;
        TesseraTest::TDebugMessageCapture messages;
        EXPECT_TRUE(TesseraTest::Throws<EPictureTooLarge>(
            [&] { Load(raster, c.File); },
            [&](const EPictureTooLarge& error) {
                EXPECT_EQ(error.Message().rfind(c.Format, 0), 0u) << c.Name << ": " << error.Message();
                // The message must also name the limit in force, the default of 268435456 bytes.
                EXPECT_NE(error.Message().find("268435456"), std::string::npos) << error.Message();
            }))
            << c.Name;
        EXPECT_FALSE(raster.HasImage()) << c.Name;
        EXPECT_TRUE(messages.Texts().empty()) << c.Name;
    }
}

TEST(PictureLimits, ThePaneSizeIsAlsoABound) {
    // With the decoder's limit out of the way, a pane of 3 x 30000 x 30000 bytes still cannot be.
    TMemoryLimit limit(int64_t{1} << 40);
    TRaster raster;
    EXPECT_TRUE(TesseraTest::Throws<EPictureTooLarge>(
        [&] {
            // A row of 3 x 30000 = 90000 bytes needs no padding; 30000 rows make 2700000000, and
            // 54 more bytes give the figure in the message.
            Load(raster, BuildBmp({30000, 30000, 1, 0, {0, 0xFFFFFF}, {}, {}}));
        },
        "BMP picture of 30000 x 30000 pixels is too large: a raster pane of 2700000054 bytes "
        "exceeds 2,147,483,647 bytes."));
    EXPECT_FALSE(raster.HasImage());
}

TEST(PictureLimits, TheLimitCountsSamplesRowBuffersAndPanesExactly) {
    // A 10 x 10 BMP of 24 bits: 300 bytes of samples, one stored row of 32
    // bytes, and the colour pane and the bitmap drawn into it (374 bytes each).
    const TBytes bmp = BuildBmp({10, 10, 24, 0, {}, {}, TBytes(320, 7)});
    {
        // 300 + 32 + 374 + 374 = 1080, so this limit is just enough and one byte less is refused.
        // A pane's 374 bytes are 10 rows of 32 and 54 more.
        TMemoryLimit limit(1080);
        TRaster raster;
        EXPECT_NO_THROW(Load(raster, bmp));
        EXPECT_EQ(raster.GetWidth(), 10);
    }
    {
        TMemoryLimit limit(1079);
        TRaster raster;
        EXPECT_THROW(Load(raster, bmp), EPictureTooLarge);
    }
    // Both TMemoryLimit objects are gone by now, so the default must be back.
    EXPECT_EQ(GetDecoderMemoryLimit(), kDefaultDecoderMemoryLimit);
    EXPECT_THROW(CheckPictureSize("test", 0x80000000LL, 1, 1), EPictureTooLarge);
    EXPECT_THROW(CheckPictureSize("test", 1, 0, 1), EInvalidGraphic);
    // 16384 x 16384 is exactly 268435456: a size equal to the limit is still accepted.
    EXPECT_NO_THROW(CheckPictureSize("test", 16384, 16384, 1));
}
