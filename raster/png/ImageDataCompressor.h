#pragma once
// The one place where PNG image data is compressed: the filtered rows go in,
// one zlib stream comes out through a sink (the IDAT writer).

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Varno::Common::Raster::Png {

using TCompressedSink = void (*)(void* context, const uint8_t* data, size_t size);

class IImageDataCompressor {
public:
    virtual ~IImageDataCompressor() = default;
    // Filtered image data, any piece size (the writer gives whole rows).
    virtual void Write(const uint8_t* data, size_t size) = 0;
    // Ends the zlib stream; everything has gone to the sink afterwards.
    virtual void Finish() = 0;
};

// The deflate encoders PNG output can use: zlib at level 7 with its defaults,
// or the encoder of our own (raster/deflate), which is much faster on
// pictures and writes the same bytes on every platform.
enum class TImageDataEncoder { Zlib, Tessera };
// The encoder new PNG output uses; process-wide, for benchmarks and comparisons.
TImageDataEncoder GetImageDataEncoder() noexcept;
void SetImageDataEncoder(TImageDataEncoder encoder) noexcept;

// rowLength: bytes of one filtered row (filter byte included), a hint for the encoder.
std::unique_ptr<IImageDataCompressor> CreateImageDataCompressor(size_t rowLength, TCompressedSink sink, void* context);
std::unique_ptr<IImageDataCompressor> CreateZlibCompressor(TCompressedSink sink, void* context);
std::unique_ptr<IImageDataCompressor> CreateTesseraCompressor(size_t rowLength, TCompressedSink sink, void* context);

} // namespace Varno::Common::Raster::Png
