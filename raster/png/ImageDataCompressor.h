#pragma once
// The one place where PNG image data is compressed: the filtered rows go in,
// one zlib stream comes out through a sink (the IDAT writer). The PNG writer
// takes the compressor as a parameter, so nothing about it is process-wide.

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
    // A row equal to the row just written (data, size: the same bytes again).
    // Compressors that can say "the last row once more" cheaply do; the
    // others write the bytes.
    virtual void WriteRepeatedRow(const uint8_t* data, size_t size) { Write(data, size); }
    // Ends the zlib stream; everything has gone to the sink afterwards.
    virtual void Finish() = 0;
};

// Makes the compressor of one picture. rowLength: bytes of one filtered row
// (filter byte included), a hint the compressor may use or ignore.
using TImageDataCompressorFactory = std::unique_ptr<IImageDataCompressor> (*)(size_t rowLength, TCompressedSink sink,
                                                                              void* context);

// Our own deflate encoder (raster/deflate), the default: much faster than
// zlib on pictures, and the same bytes on every platform.
std::unique_ptr<IImageDataCompressor> CreateDeflateCompressor(size_t rowLength, TCompressedSink sink, void* context);
// The zlib library at level 7 with its defaults; ignores rowLength. For comparisons.
std::unique_ptr<IImageDataCompressor> CreateZlibCompressor(size_t rowLength, TCompressedSink sink, void* context);

} // namespace Varno::Common::Raster::Png
