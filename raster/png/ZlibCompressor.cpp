// PNG image data compressed by zlib: deflate level 7 with zlib's default
// window size, memory level and strategy.

#include <zlib.h>

#include <string>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "raster/png/ImageDataCompressor.h"

namespace Varno::Common::Raster::Png {

namespace {

class TZlibCompressor final : public IImageDataCompressor {
public:
    TZlibCompressor(TCompressedSink sink, void* context) : FSink(sink), FContext(context) {
        // The stream starts out all zero, which makes zlib use its own allocation functions. A
        // raise below leaves the constructor, so the destructor and its deflateEnd do not run for
        // a stream that never started.
        const int result = deflateInit(&FStream, 7);
        if (result == Z_MEM_ERROR) Raise(EOutOfMemory("Out of memory for the PNG compressor"));
        if (result != Z_OK)
            Raise(Exception("PNG compressor could not start (zlib error " + std::to_string(result) + ")"));
    }
    ~TZlibCompressor() override { deflateEnd(&FStream); }

    void Write(const uint8_t* data, size_t size) override {
        FStream.next_in = const_cast<Bytef*>(data);
        // The loop runs until zlib has taken in all the input, so data need not outlive the call.
        // Compressed output may still wait inside zlib for a later Write or Finish.
        FStream.avail_in = static_cast<uInt>(size);
        while (FStream.avail_in > 0) Deflate(Z_NO_FLUSH);
    }

    void Finish() override {
        // Any result but Z_STREAM_END means that output is still pending, so each pass offers the
        // emptied buffer again until the zlib trailer is out.
        while (Deflate(Z_FINISH) != Z_STREAM_END) {}
    }

private:
    int Deflate(int flush) {
        FStream.next_out = FOutput;
        FStream.avail_out = sizeof FOutput;
        const int result = deflate(&FStream, flush);
        if (result == Z_STREAM_ERROR) Raise(Exception("PNG compression failed (zlib stream error)"));
        // With 32,000 bytes still free, 768 were produced and go to the sink. The sink must use
        // them during the call, since the next pass overwrites FOutput.
        const size_t produced = sizeof FOutput - FStream.avail_out;
        if (produced > 0) FSink(FContext, FOutput, produced);
        return result;
    }

    z_stream FStream{};
    TCompressedSink FSink;
    void* FContext;
    uint8_t FOutput[32768];
};

} // namespace

std::unique_ptr<IImageDataCompressor> CreateZlibCompressor(size_t, TCompressedSink sink, void* context) {
    return std::make_unique<TZlibCompressor>(sink, context);
}

} // namespace Varno::Common::Raster::Png
