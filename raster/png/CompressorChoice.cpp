#include <atomic>

#include "raster/png/ImageDataCompressor.h"

namespace Varno::Common::Raster::Png {

namespace {
// Our own encoder by default: the PNG rules stay, only the compressed bytes differ from zlib's.
std::atomic<TImageDataEncoder> GEncoder{TImageDataEncoder::Tessera};
}

TImageDataEncoder GetImageDataEncoder() noexcept { return GEncoder.load(std::memory_order_relaxed); }

void SetImageDataEncoder(TImageDataEncoder encoder) noexcept { GEncoder.store(encoder, std::memory_order_relaxed); }

std::unique_ptr<IImageDataCompressor> CreateImageDataCompressor(size_t rowLength, TCompressedSink sink, void* context) {
    if (GetImageDataEncoder() == TImageDataEncoder::Tessera) return CreateTesseraCompressor(rowLength, sink, context);
    return CreateZlibCompressor(sink, context);
}

} // namespace Varno::Common::Raster::Png
