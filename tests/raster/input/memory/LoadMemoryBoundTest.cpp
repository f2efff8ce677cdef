// The memory limit bounds everything a load holds at once: the decoder's
// samples and buffers, the picture libraries' own memory, the raster's panes
// and the bitmap a picture is drawn on. Measured by counting every
// allocation of the process (CountingAllocator): for each kind of load the
// smallest limit that admits a picture must cover what loading it then
// takes, and one byte less refuses it before its pixels are allocated.

#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "CountingAllocator.h"
#include "InputFixtures.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/Raster.h"
#include "raster/decoding/PictureLimits.h"

using namespace Varno::Common;
using namespace Varno::Common::Raster;
using namespace Testing;

namespace {

// What the picture libraries take beside the pictures themselves (their
// states, zlib's window, libjpeg's tables and row groups): far less than one
// pane of the pictures below (1.44 MB), so a pane left out of the count shows.
constexpr int64_t kLibraryBytes = 256 << 10;

struct TLoad {
    bool Loaded = false;
    bool TooLarge = false;
    std::string Error;
    int64_t Peak = 0; // the most the load held beyond what was held before it
};

TLoad LoadCounted(const TBytes& file, int64_t limit) {
    TBytes bytes = file; // the caller's input, not the load's
    Streams::TCustomMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    TLoad result;
    {
        const TMemoryLimit bound(limit);
        TRaster raster;
        const int64_t before = HeldBytes();
        RestartPeak();
        try {
            raster.LoadFromStream(stream);
            result.Loaded = raster.HasImage();
        } catch (const EPictureTooLarge& error) {
            result.TooLarge = true;
            result.Error = error.Message();
        } catch (const Exception& error) {
            result.Error = error.Message();
        }
        result.Peak = PeakBytes() - before;
    }
    return result;
}

// The smallest limit under which file loads.
int64_t SmallestAdmittingLimit(const TBytes& file) {
    int64_t refused = 0, admitted = int64_t{1} << 30;
    while (admitted - refused > 1) {
        const int64_t middle = refused + (admitted - refused) / 2;
        (LoadCounted(file, middle).Loaded ? admitted : refused) = middle;
    }
    return admitted;
}

TPngLayout PngLayout(int32_t width, int32_t height, int colorType, int bitDepth) {
    TPngLayout layout{width, height, colorType, bitDepth, false, {}, {}, {}};
    const int channels = colorType == 0 || colorType == 3 ? 1 : colorType == 4 ? 2 : colorType == 2 ? 3 : 4;
    const size_t rowBytes = (static_cast<size_t>(width) * channels * bitDepth + 7) / 8;
    for (int32_t y = 0; y < height; ++y) {
        TBytes row(rowBytes);
        for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 3);
        layout.Rows.push_back(row);
    }
    if (colorType == 3)
        for (int i = 0; i < 256; ++i)
            layout.PaletteRgb.insert(layout.PaletteRgb.end(), {uint8_t(i), 7, uint8_t(255 - i)});
    return layout;
}

TBytes RleBmp(int32_t width, int32_t height) {
    // Every row one run of index 1 (RLE8 runs are at most 255 long), then the end of the bitmap.
    TBytes data;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t left = width; left > 0; left -= 255) data.insert(data.end(), {uint8_t(std::min(left, 255)), 1});
        data.insert(data.end(), {0, 0});
    }
    data.insert(data.end(), {0, 1});
    return BuildBmp({width, height, 8, 1, {0x000000, 0x336699}, {}, data});
}

} // namespace

TEST(LoadMemoryBound, TheSmallestAdmittingLimitCoversEverythingTheLoadTakes) {
    constexpr int32_t kWidth = 800, kHeight = 600;
    const TPicture picture = DistinctPicture(kWidth, kHeight, 3, true);
    TGifLayout gif = GreyGif(kWidth, kHeight);
    struct TCase {
        const char* Name;
        TBytes File;
    } cases[] = {
        {"PNG grey 1 bit", EncodePng(PngLayout(kWidth, kHeight, 0, 1))},
        {"PNG palette", EncodePng(PngLayout(kWidth, kHeight, 3, 8))},
        {"PNG colour", EncodePng(PngLayout(kWidth, kHeight, 2, 8))},
        {"PNG grey + alpha 16 bits", EncodePng(PngLayout(kWidth, kHeight, 4, 16))},
        {"PNG colour + alpha, interlaced", EncodePng(picture, true)},
        {"JPEG baseline", EncodeJpeg(picture, TJpegKind::jkJfif)},
        {"JPEG progressive", EncodeJpeg(picture, TJpegKind::jkProgressive)},
        {"JPEG with the channel exchange", EncodeJpeg(picture, TJpegKind::jkAdobeRgb)},
        {"GIF", EncodeGif(gif)},
        {"TIFF with alpha", EncodeTiff(picture)},
        {"BMP 24 bits", BuildBmp({kWidth, kHeight, 24, 0, {}, {}, TBytes(size_t{kWidth} * 3 * kHeight, 9)})},
        {"BMP 1 bit", BuildBmp({kWidth, kHeight, 1, 0, {0, 0xFFFFFF}, {}, TBytes(size_t{kWidth} / 8 * kHeight, 0x5A)})},
        {"BMP RLE8", RleBmp(kWidth, kHeight)},
        {"icon 24 bits", BuildIcon({IconImage24(picture, std::vector<bool>(size_t{kWidth} * kHeight, false))})},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int64_t limit = SmallestAdmittingLimit(c.File);
        const TLoad admitted = LoadCounted(c.File, limit);
        ASSERT_TRUE(admitted.Loaded) << admitted.Error;
        EXPECT_LE(admitted.Peak, limit + kLibraryBytes) << "admitted under " << limit << " bytes";
        const TLoad refused = LoadCounted(c.File, limit - 1);
        EXPECT_TRUE(refused.TooLarge) << refused.Error;
        EXPECT_NE(refused.Error.find("the limit of " + std::to_string(limit - 1) + " bytes"), std::string::npos)
            << refused.Error;
        EXPECT_LE(refused.Peak, kLibraryBytes) << "refused after allocating";
    }
}

TEST(LoadMemoryBound, ASmallFileOfAHugeOneBitPictureIsRefusedBeforeItsPanes) {
    // 16,000 x 16,000 pixels of 1 bit: the decoder's samples alone (256,000,000
    // bytes) fit 256 MiB, its colour pane and drawing bitmap (768 MB each) do not.
    constexpr png_uint_32 kSide = 16000;
    TBytes file;
    {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        ASSERT_FALSE(setjmp(png_jmpbuf(png)));
        png_set_write_fn(
            png, &file,
            [](png_structp p, png_bytep data, size_t length) {
                auto* out = static_cast<TBytes*>(png_get_io_ptr(p));
                out->insert(out->end(), data, data + length);
            },
            nullptr);
        png_set_IHDR(png, info, kSide, kSide, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        TBytes row(kSide / 8, 0xFF);
        for (png_uint_32 y = 0; y < kSide; ++y) png_write_row(png, row.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
    }
    EXPECT_LT(file.size(), 64000u);
    const TLoad load = LoadCounted(file, kDefaultDecoderMemoryLimit);
    EXPECT_FALSE(load.Loaded);
    EXPECT_EQ(load.Error, "PNG picture of 16000 x 16000 pixels is too large: loading it needs more than the limit of "
                          "268435456 bytes.");
    EXPECT_LE(load.Peak, kLibraryBytes);
}
