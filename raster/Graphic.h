#pragma once
// The small picture interface that LoadPaneFromGraphic takes: a picture
// (IGraphic) that knows its size and draws itself onto a 24-bit bitmap
// (TBitmap24), which writes itself as a BMP file image. The QR renderer and
// the picture loaders hand their decoded or drawn pictures in through it.

#include <cstdint>
#include <vector>

#include "foundation/streams/Stream.h"

namespace Varno::Common::Raster {

// A 24-bit bitmap, white when new, rows kept bottom-up as in a BMP file.
class TBitmap24 {
public:
    // Raises EArgumentError for a negative size or one whose file image leaves 32 bits.
    TBitmap24(int32_t width, int32_t height);

    int32_t GetWidth() const noexcept { return FWidth; }
    int32_t GetHeight() const noexcept { return FHeight; }

    // The drawing surface is usable between LockSurface and UnlockSurface.
    void LockSurface() noexcept { FLocked = true; }
    void UnlockSurface() noexcept { FLocked = false; }
    bool GetSurfaceLocked() const noexcept { return FLocked; }
    // Picture row y (0 = top): width pixels of blue, green, red. Raises when the surface is not locked.
    uint8_t* ScanLine(int32_t y);

    // The uncompressed BMP file image: 14-byte file header, 40-byte info header, rows bottom-up.
    void SaveToStream(Streams::TStream& stream) const;
    int32_t FileImageSize() const noexcept;

private:
    int32_t FWidth;
    int32_t FHeight;
    int32_t FStride;
    bool FLocked = false;
    std::vector<uint8_t> FPixels;
};

class IGraphic {
public:
    virtual ~IGraphic() = default;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // Draws the picture with its top-left corner at (x, y) on the locked
    // surface of target; transparent parts leave the surface as it was.
    virtual void Draw(TBitmap24& target, int32_t x, int32_t y) = 0;
};

} // namespace Varno::Common::Raster
