#include "raster/BitmapDataStream.h"

#include <cstring>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"

namespace Varno::Common::Raster {

TBitmapDataStream::TBitmapDataStream(PBitmapData Pane, int32_t Size) {
    if (Pane != nullptr) SetPointer(Pane, Size);
}

int32_t TBitmapDataStream::Write(const void* Buffer, int32_t Count) {
    if (FPosition < 0 || FPosition > INT32_MAX || Count < 0) return 0;
    // The end as a 32-bit sum; one that wraps to a negative value writes nothing.
    const int32_t end = static_cast<int32_t>(static_cast<uint32_t>(FPosition) + static_cast<uint32_t>(Count));
    if (end <= 0) return 0;
    if (end > FSize) Raise(Exception("Out of image size."));
    std::memcpy(FMemory + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = end;
    return Count;
}

} // namespace Varno::Common::Raster
