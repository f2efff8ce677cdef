#pragma once
// TLibImage (Varno.Common.LibImage): a plain in-memory picture that a codec
// library binding fills or reads. Colour samples and an optional alpha plane
// are kept apart:
//   ImageData  Height rows of ImageRowSize bytes, top row first, no padding;
//   AlphaData  Height rows of AlphaRowSize bytes, one byte a pixel (255
//              opaque); null and AlphaRowSize 0 without alpha.
// The object owns both buffers. A binding (TLibWEBPImage) says how many bits
// a pixel and its alpha take and how the picture is read and written.
//
// It is a picture decoder of the raster's stream loader: GetWidth and
// GetHeight give the picture's size (0 when empty), Draw puts the colour
// samples, taken as blue, green, red, on a 24-bit bitmap, blended over it by
// the alpha plane.
//
// Limits: the planes of one picture keep within the decoders' memory limit
// and a raster pane of its size within 32 bits (CheckPictureSize); a larger
// picture is refused with EPictureTooLarge before anything is allocated.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/Exception.h"
#include "foundation/streams/Stream.h"
#include "raster/decoding/PictureDecoder.h"

namespace Varno::Common::Raster {

// A row or index outside the range an object holds.
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

class TLibImage : public IPictureDecoder {
public:
    // Create: an empty picture.
    TLibImage() = default;
    // ClearImage.
    ~TLibImage() override;
    TLibImage(const TLibImage&) = delete;
    TLibImage& operator=(const TLibImage&) = delete;

    // The read-only properties Width, Height, HasAlpha, ImageData,
    // ImageRowSize, AlphaData and AlphaRowSize. Width and Height are below
    // 2^31 whenever the picture holds pixels.
    int32_t GetWidth() const override { return static_cast<int32_t>(FWidth); }
    int32_t GetHeight() const override { return static_cast<int32_t>(FHeight); }
    bool HasAlpha() const noexcept { return FHasAlpha; }
    const uint8_t* ImageData() const noexcept { return FImageData.empty() ? nullptr : FImageData.data(); }
    uint32_t ImageRowSize() const noexcept { return FImageRowSize; }
    const uint8_t* AlphaData() const noexcept { return FAlphaData.empty() ? nullptr : FAlphaData.data(); }
    uint32_t AlphaRowSize() const noexcept { return FAlphaRowSize; }

    // Sizes and flag to 0 / false, both buffers freed.
    virtual void ClearImage() noexcept;
    // Buffers for the current size: alpha (when HasAlpha) all 255, colour all 0;
    // AlphaRowSize := GetAlphaRowSize, ImageRowSize := GetRowSize - AlphaRowSize.
    // Raises EPictureTooLarge for a side above 2^31 - 1 or a picture beyond
    // the limits; a picture without pixels allocates nothing.
    virtual void AllocateImage();
    // Moves every pixel between data (colour then alpha bytes per pixel, no row
    // padding: GetDataSize bytes) and the two planes: into the planes with
    // unpack, else out of them into data. Nothing when the picture is empty.
    virtual void TransferPixels(uint8_t* data, bool unpack);

    // The start of colour / alpha row `row` (0 = top). Raises ERangeError
    // "Scanline range check error: height %d, requested row %d" (alpha:
    // "Alpha Scanline range check error: ...") outside 0 .. Height - 1.
    virtual uint8_t* GetScanline(int32_t row);
    virtual uint8_t* GetAlphaScanline(int32_t row);

    // Opens the file for reading (all sharing allowed) and loads from it.
    virtual void LoadFromFile(const std::u16string& fileName);
    // Creates the file (others may read, not write) and saves into it.
    virtual void SaveToFile(const std::u16string& fileName);
    virtual void SaveToStream(Streams::TStream& stream) = 0;

    // Bits of one pixel, alpha included, and of its alpha alone.
    virtual uint32_t GetPixelSize() const = 0;
    virtual uint32_t GetAlphaPixelSize() const = 0;
    // (pixel bits x Width + 7) div 8 below 8 bits a pixel, else pixel bits x Width div 8.
    virtual uint64_t GetRowSize() const;
    // alpha bits x Width div 8.
    virtual uint64_t GetAlphaRowSize() const;
    // GetRowSize x Height.
    virtual uint64_t GetDataSize() const;
    // The name of the format in messages ("WebP").
    virtual const char* GetFormatName() const { return "LibImage"; }

    // Blends the colour samples (blue, green, red) over target at (x, y) by
    // the alpha plane: opacity 255 replaces a pixel, 0 leaves it as it was.
    void Draw(TBitmap24& target, int32_t x, int32_t y) override;

protected:
    // CreateBlank for the constructors of a binding: the three fields, then AllocateImage.
    void InitBlank(uint32_t width, uint32_t height, bool hasAlpha);
    // For a binding's loader: the size and flag of the picture about to be read.
    void SetDimensions(uint32_t width, uint32_t height, bool hasAlpha) noexcept {
        FWidth = width;
        FHeight = height;
        FHasAlpha = hasAlpha;
    }
    uint8_t* MutableImageData() noexcept { return FImageData.empty() ? nullptr : FImageData.data(); }

private:
    uint32_t FWidth = 0;
    uint32_t FHeight = 0;
    bool FHasAlpha = false;
    std::vector<uint8_t> FImageData;
    uint32_t FImageRowSize = 0;
    std::vector<uint8_t> FAlphaData;
    uint32_t FAlphaRowSize = 0;
};

} // namespace Varno::Common::Raster
