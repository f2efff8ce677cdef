/*
 * Keeps a 24-bit picture in memory with its rows laid out as in a BMP file, so saving is one
 * header followed by the pixel buffer unchanged. The constructor fixes the size and row stride
 * that the other methods rely on. Drawing code locks the surface, writes through the row pointers,
 * and unlocks it.
 */
#include "raster/Graphic.h"

#include <cstring>
#include <limits>
#include <string>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "raster/RasterTypes.h"

namespace Varno::Common::Raster {

TBitmap24::TBitmap24(int32_t width, int32_t height) : FWidth(width), FHeight(height) {
    // Adding width mod 4 to 3 * width gives a multiple of 4, the row alignment of BMP: width 5
    // gives 15 + 1 = 16, width 3 gives 9 + 3 = 12.
    const int64_t stride = 3 * static_cast<int64_t>(width) + (width & 3);
    if (width < 0 || height < 0 || stride * height + kPaneHeaderSize > std::numeric_limits<int32_t>::max())
        Raise(EArgumentError("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height)));
    FStride = static_cast<int32_t>(stride);
    FPixels.assign(static_cast<size_t>(stride * height), 0xFF);
    // The row padding is part of the file image and stays zero.
    for (int32_t row = 0; row < height; ++row)
        std::memset(FPixels.data() + static_cast<size_t>(row) * FStride + 3 * static_cast<size_t>(width), 0,
                    static_cast<size_t>(FStride - 3 * width));
}

uint8_t* TBitmap24::ScanLine(int32_t y) {
    if (!FLocked) Raise(Exception("Bitmap surface is not locked"));
    if (y < 0 || y >= FHeight) Raise(EArgumentError("Scan line " + std::to_string(y) + " out of range"));
    // Picture rows count from the top, stored rows from the bottom: in a picture 10 high, row 0 is
    // stored row 9.
    return FPixels.data() + static_cast<size_t>(FHeight - 1 - y) * FStride;
}

int32_t TBitmap24::FileImageSize() const noexcept { return FStride * FHeight + kPaneHeaderSize; }

void TBitmap24::SaveToStream(Streams::TStream& stream) const {
    // Value initialisation zeroes the fields not set below, among them the compression field,
    // where 0 means uncompressed.
    TBitmapData header{};
    header.BitmapFileHeader.bfType = 0x4D42;
    header.BitmapFileHeader.bfSize = static_cast<uint32_t>(FileImageSize());
    header.BitmapFileHeader.bfOffBits = kPaneHeaderSize;
    header.BitmapInfoHeader.biSize = sizeof(TBitmapInfoHeader);
    header.BitmapInfoHeader.biWidth = FWidth;
    header.BitmapInfoHeader.biHeight = FHeight;
    header.BitmapInfoHeader.biPlanes = 1;
    header.BitmapInfoHeader.biBitCount = 24;
    header.BitmapInfoHeader.biSizeImage = static_cast<uint32_t>(FPixels.size());
    stream.WriteBuffer(&header, sizeof header);
    if (!FPixels.empty()) stream.WriteBuffer(FPixels.data(), static_cast<int64_t>(FPixels.size()));
}

} // namespace Varno::Common::Raster
