#pragma once
// TPictureSamples: the pixels a decoder delivers, top row first, as 8-bit
// grey or blue-green-red samples with an optional alpha plane, and their
// drawing onto a 24-bit bitmap. TSampledDecoder gives a decoder interface
// its size and drawing from them; the decoders of this folder build on it.

#include <cstdint>
#include <vector>

#include "foundation/streams/Stream.h"
#include "raster/input/PlatformDecoders.h"

namespace Varno::Common::Raster {

enum class TAlphaKind {
    akNone,         // opaque
    akStraight,     // colour samples as they are, alpha beside them
    akPremultiplied // colour samples already multiplied by alpha
};

class TPictureSamples {
public:
    int32_t GetWidth() const noexcept { return FWidth; }
    int32_t GetHeight() const noexcept { return FHeight; }
    // Composes the picture over what target holds: alpha 0 leaves the
    // surface as it was, 255 replaces it.
    void Draw(TBitmap24& target, int32_t x, int32_t y) const;

    // Checks the size (CheckPictureSize) and allocates zeroed samples; only
    // from here on the picture reports its size, so a refused or failed
    // allocation leaves it at 0 x 0.
    // extraBytes: what the decoder needs beside the samples (row buffers).
    void Allocate(const char* format, int64_t width, int64_t height, int32_t channels, TAlphaKind alpha,
                  int64_t extraBytes = 0);
    void Clear() noexcept;

    int32_t Channels() const noexcept { return FChannels; }
    TAlphaKind AlphaKind() const noexcept { return FAlphaKind; }
    // Row y (0 = top): width x Channels samples (grey, or blue-green-red).
    uint8_t* SampleRow(int32_t y) noexcept { return FSamples.data() + static_cast<size_t>(y) * RowLength(); }
    const uint8_t* SampleRow(int32_t y) const noexcept {
        return FSamples.data() + static_cast<size_t>(y) * RowLength();
    }
    // The alpha samples of row y; only when AlphaKind is not akNone.
    uint8_t* AlphaSamples(int32_t y) noexcept {
        return FAlpha.data() + static_cast<size_t>(y) * static_cast<size_t>(FWidth);
    }
    const uint8_t* AlphaSamples(int32_t y) const noexcept {
        return FAlpha.data() + static_cast<size_t>(y) * static_cast<size_t>(FWidth);
    }
    // True for a picture drawn as it is (opaque blue-green-red rows).
    bool IsOpaqueColour() const noexcept { return FAlphaKind == TAlphaKind::akNone && FChannels == 3; }

private:
    size_t RowLength() const noexcept { return static_cast<size_t>(FWidth) * static_cast<size_t>(FChannels); }

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FChannels = 3;
    TAlphaKind FAlphaKind = TAlphaKind::akNone;
    std::vector<uint8_t> FSamples;
    std::vector<uint8_t> FAlpha;
};

// Reads up to count bytes, repeating partial reads; returns the bytes read
// (fewer only at the end of the stream).
template <class TInterface>
class TSampledDecoder : public TInterface {
public:
    int32_t GetWidth() const override { return FPicture.GetWidth(); }
    int32_t GetHeight() const override { return FPicture.GetHeight(); }
    void Draw(TBitmap24& target, int32_t x, int32_t y) override { FPicture.Draw(target, x, y); }

protected:
    TPictureSamples FPicture;
};

int64_t ReadUpTo(Streams::TStream& stream, void* buffer, int64_t count);
// Reads exactly count bytes or raises EInvalidGraphic with what, the bytes
// wanted and the bytes found ("PNG data ends early ...").
void ReadExactly(Streams::TStream& stream, void* buffer, int64_t count, const char* what);

} // namespace Varno::Common::Raster
