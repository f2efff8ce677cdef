// PNG image data compressed by our own deflate encoder, with the row length as its match hint.

#include "raster/deflate/Deflate.h"
#include "raster/png/ImageDataCompressor.h"

namespace Varno::Common::Raster::Png {

namespace {

class TDeflateCompressor final : public IImageDataCompressor {
public:
    TDeflateCompressor(size_t rowLength, TCompressedSink sink, void* context) : FEncoder(sink, context) {
        FEncoder.SetRowLength(rowLength);
    }
    void Write(const uint8_t* data, size_t size) override { FEncoder.Write(data, size); }
    void WriteRepeatedRow(const uint8_t* data, size_t size) override {
        // A copy reaches back one window at most: longer rows go as bytes.
        if (size <= Deflate::TDeflateEncoder::kMaxCopyDistance)
            FEncoder.WriteCopy(size, size);
        else
            FEncoder.Write(data, size);
    }
    void Finish() override { FEncoder.Finish(); }

private:
    Deflate::TDeflateEncoder FEncoder;
};

} // namespace

std::unique_ptr<IImageDataCompressor> CreateDeflateCompressor(size_t rowLength, TCompressedSink sink, void* context) {
    return std::make_unique<TDeflateCompressor>(rowLength, sink, context);
}

} // namespace Varno::Common::Raster::Png
