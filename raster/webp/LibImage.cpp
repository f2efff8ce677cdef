/*
 * Keeps a picture as two unpadded planes, colour samples and opacities, for codec bindings to fill
 * and read. The size and alpha flag are set first; AllocateImage then derives the row sizes from
 * them and from the pixel sizes that the binding reports. TransferPixels converts between the
 * planes and interleaved pixels, while Draw reads the planes directly. Sizes, row sizes and
 * buffers describe one another, so after a change of size AllocateImage must run before the planes
 * are used.
 */
#include "raster/webp/LibImage.h"

#include <algorithm>
#include <cstring>

#include "foundation/core/Raise.h"
#include "foundation/filetools/FileToolsPlatform.h"
#include "foundation/streams/FileStream.h"
#include "raster/Graphic.h"
#include "raster/decoding/PictureLimits.h"
#include "raster/decoding/FormatText.h"

namespace Varno::Common::Raster {

// A virtual call in a destructor reaches this class's own ClearImage, not an override in a
// binding.
TLibImage::~TLibImage() { ClearImage(); }

void TLibImage::ClearImage() noexcept {
    FWidth = 0;
    FHeight = 0;
    FHasAlpha = false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(FImageData);
    std::vector<uint8_t>().swap(FAlphaData);
    FImageRowSize = 0;
    FAlphaRowSize = 0;
}

void TLibImage::InitBlank(uint32_t width, uint32_t height, bool hasAlpha) {
    SetDimensions(width, height, hasAlpha);
    AllocateImage();
}

// Computed in 64 bits, as pixel bits times width can pass 32 bits before the division. Below 8
// bits a pixel, a part-filled last byte counts whole: 10 pixels of 1 bit take (10 + 7) / 8 = 2
// bytes.
uint64_t TLibImage::GetRowSize() const {
    const uint64_t bits = uint64_t{GetPixelSize()} * FWidth;
    return GetPixelSize() < 8 ? (bits + 7) / 8 : bits / 8;
}

uint64_t TLibImage::GetAlphaRowSize() const { return uint64_t{GetAlphaPixelSize()} * FWidth / 8; }

uint64_t TLibImage::GetDataSize() const { return GetRowSize() * FHeight; }

void TLibImage::AllocateImage() {
    const uint64_t alphaRowSize = FHasAlpha ? GetAlphaRowSize() : 0;
    const uint64_t rowSize = GetRowSize();
    // Checked before anything is allocated: a picture's header may claim any size.
    if (FWidth > 0x7FFFFFFF || FHeight > 0x7FFFFFFF)
        Raise(EPictureTooLarge(FormatText("%s picture of %u x %u pixels is too large: a side exceeds 2,147,483,647.",
                                          GetFormatName(), FWidth, FHeight)));
    if (FWidth != 0 && FHeight != 0)
        CheckPictureSize(GetFormatName(), FWidth, FHeight, static_cast<int64_t>((GetPixelSize() + 7) / 8));
    // Both buffers are built before a member changes, so a failed allocation leaves the old planes
    // and row sizes in place.
    std::vector<uint8_t> alpha(static_cast<std::size_t>(alphaRowSize * FHeight), 255);
    std::vector<uint8_t> image(static_cast<std::size_t>((rowSize - alphaRowSize) * FHeight), 0);
    FAlphaData.swap(alpha);
    FImageData.swap(image);
    FAlphaRowSize = static_cast<uint32_t>(alphaRowSize);
    FImageRowSize = static_cast<uint32_t>(rowSize - alphaRowSize);
}

// Walks the planes as one sequence of width x height pixels, which works only because neither has
// padding between rows. With 32-bit pixels of which 8 are alpha, a step moves data by 4 bytes,
// colour by 3 and alpha by 1.
void TLibImage::TransferPixels(uint8_t* data, bool unpack) {
    if (FWidth == 0 || FHeight == 0) return;
    const std::size_t alphaBytes = GetAlphaPixelSize() / 8;
    const std::size_t colourBytes = GetPixelSize() / 8 - alphaBytes;
    const std::size_t pixels = std::size_t{FWidth} * FHeight;
    uint8_t* colour = FImageData.data();
    uint8_t* alpha = FAlphaData.data();
    for (std::size_t i = 0; i < pixels; ++i) {
        if (unpack) {
            std::memcpy(colour, data, colourBytes);
            if (alphaBytes != 0) std::memcpy(alpha, data + colourBytes, alphaBytes);
        } else {
            std::memcpy(data, colour, colourBytes);
            if (alphaBytes != 0) std::memcpy(data + colourBytes, alpha, alphaBytes);
        }
        data += colourBytes + alphaBytes;
        colour += colourBytes;
        alpha += alphaBytes;
    }
}

uint8_t* TLibImage::GetScanline(int32_t row) {
    if (row < 0 || static_cast<uint32_t>(row) >= FHeight)
        Raise(ERangeError(FormatText("Scanline range check error: height %d, requested row %d",
                                     static_cast<int>(FHeight), static_cast<int>(row))));
    return FImageData.data() + std::size_t{FImageRowSize} * static_cast<uint32_t>(row);
}

uint8_t* TLibImage::GetAlphaScanline(int32_t row) {
    if (row < 0 || static_cast<uint32_t>(row) >= FHeight)
        Raise(ERangeError(FormatText("Alpha Scanline range check error: height %d, requested row %d",
                                     static_cast<int>(FHeight), static_cast<int>(row))));
    // A picture without alpha gives null even for a valid row, so callers must test the result.
    if (FAlphaData.empty()) return nullptr;
    return FAlphaData.data() + std::size_t{FAlphaRowSize} * static_cast<uint32_t>(row);
}

void TLibImage::LoadFromFile(const std::u16string& fileName) {
    Streams::TFileStream file(FileTools::ToFileSystemPath(fileName), Streams::fmOpenRead | Streams::fmShareDenyNone);
    LoadFromStream(file);
}

void TLibImage::SaveToFile(const std::u16string& fileName) {
    Streams::TFileStream file(FileTools::ToFileSystemPath(fileName), Streams::fmCreate | Streams::fmShareDenyWrite);
    SaveToStream(file);
    file.Close();
}

void TLibImage::Draw(TBitmap24& target, int32_t x, int32_t y) {
    const std::size_t alphaBytes = GetAlphaPixelSize() / 8;
    const std::size_t colourBytes = GetPixelSize() / 8 - alphaBytes;
    if (FImageData.empty() || colourBytes == 0) return;
    const bool alpha = !FAlphaData.empty();
    // Only the part of the picture that lies on the target.
    const int64_t firstColumn = std::max<int64_t>(0, -int64_t{x});
    // In 64 bits, so that negating or subtracting an extreme x cannot overflow. A picture 100 wide
    // drawn at x = -30 on a target 50 wide shows columns 30 to min(100, 50 + 30) - 1 = 79, which
    // land on 0 to 49. Off the target, last is not above first and the loops do nothing.
    const int64_t lastColumn = std::min<int64_t>(FWidth, int64_t{target.GetWidth()} - x);
    const int64_t firstRow = std::max<int64_t>(0, -int64_t{y});
    const int64_t lastRow = std::min<int64_t>(FHeight, int64_t{target.GetHeight()} - y);
    for (int64_t row = firstRow; row < lastRow; ++row) {
        const uint8_t* source = FImageData.data() + static_cast<std::size_t>(row) * FImageRowSize;
        const uint8_t* opacity = alpha ? FAlphaData.data() + static_cast<std::size_t>(row) * FAlphaRowSize : nullptr;
        uint8_t* line = target.ScanLine(static_cast<int32_t>(row + y));
        for (int64_t column = firstColumn; column < lastColumn; ++column) {
            const uint8_t* pixel = source + static_cast<std::size_t>(column) * colourBytes;
            uint8_t* out = line + 3 * static_cast<std::size_t>(column + x);
            // One colour byte is grey; three or more start with blue, green, red.
            const uint8_t bgr[3] = {pixel[0], pixel[colourBytes >= 3 ? 1 : 0], pixel[colourBytes >= 3 ? 2 : 0]};
            const unsigned a = opacity != nullptr ? opacity[static_cast<std::size_t>(column) * alphaBytes] : 255u;
            // A weighted mean, rounded down: colour 200 over 100 with opacity 128 gives (200 x 128
            // + 100 x 127) / 255 = 150. The weights add up to 255, so the result stays within a
            // byte.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((bgr[c] * a + out[c] * (255u - a)) / 255u);
        }
    }
}

} // namespace Varno::Common::Raster
