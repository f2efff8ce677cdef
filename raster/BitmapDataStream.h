#pragma once
// TBitmapDataStream: a bounded memory stream over one pane. It owns nothing
// (the pane stays with its raster and must outlive the stream) and never
// grows: a write that would end past the pane raises "Out of image size."
// and stores nothing.

#include <cstdint>

#include "foundation/streams/MemoryStream.h"
#include "raster/RasterTypes.h"

namespace Varno::Common::Raster {

class TBitmapDataStream final : public Streams::TCustomMemoryStream {
public:
    // A null pane gives an empty stream.
    TBitmapDataStream(PBitmapData Pane, int32_t Size);
    int32_t Write(const void* Buffer, int32_t Count) override;
};

} // namespace Varno::Common::Raster
