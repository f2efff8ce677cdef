#include "raster/decoding/PictureLimits.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>

#include "foundation/core/Raise.h"
#include "raster/Raster.h"

namespace Varno::Common::Raster {

namespace {
std::atomic<int64_t> gDecoderMemoryLimit{kDefaultDecoderMemoryLimit};

std::string Size(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }
} // namespace

int64_t GetDecoderMemoryLimit() noexcept { return gDecoderMemoryLimit.load(std::memory_order_relaxed); }

int64_t SetDecoderMemoryLimit(int64_t bytes) noexcept { return gDecoderMemoryLimit.exchange(bytes); }

void CheckPictureSize(const char* format, int64_t width, int64_t height, int64_t bytesPerPixel, int64_t extraBytes) {
    if (width <= 0 || height <= 0)
        Raise(EInvalidGraphic(std::string(format) + " picture of " + Size(width, height) +
                              " pixels has no pixels to decode."));
    // With each side below 2^31 and the per-pixel bytes small, no product here overflows 64 bits.
    constexpr int64_t kMaxSide = std::numeric_limits<int32_t>::max();
    const int64_t limit = GetDecoderMemoryLimit();
    if (width > kMaxSide || height > kMaxSide || extraBytes < 0 || extraBytes > limit ||
        width * height > (limit - extraBytes) / std::max<int64_t>(bytesPerPixel, 1))
        Raise(EPictureTooLarge(std::string(format) + " picture of " + Size(width, height) +
                               " pixels is too large: decoding it needs more than the limit of " +
                               std::to_string(limit) + " bytes."));
    const int64_t paneSize = (3 * width + (width & 3)) * height + kPaneHeaderSize;
    if (paneSize > std::numeric_limits<int32_t>::max())
        Raise(EPictureTooLarge(std::string(format) + " picture of " + Size(width, height) +
                               " pixels is too large: a raster pane of " + std::to_string(paneSize) +
                               " bytes exceeds 2,147,483,647 bytes."));
}

} // namespace Varno::Common::Raster
