#include "raster/decoding/PictureLimits.h"

#include <atomic>
#include <limits>
#include <string>

#include "foundation/core/Raise.h"
#include "raster/Raster.h"

namespace Varno::Common::Raster {

namespace {
std::atomic<int64_t> gDecoderMemoryLimit{kDefaultDecoderMemoryLimit};
// The pane blocks of the load running on this thread (TLoadPanes).
thread_local int32_t tLoadPaneBlocks = 0;

constexpr int64_t kMaxSide = std::numeric_limits<int32_t>::max();

std::string Size(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

int64_t PaneBytes(int64_t width, int64_t height) noexcept {
    return (3 * width + (width & 3)) * height + kPaneHeaderSize;
}
} // namespace

int64_t GetDecoderMemoryLimit() noexcept { return gDecoderMemoryLimit.load(std::memory_order_relaxed); }

int64_t SetDecoderMemoryLimit(int64_t bytes) noexcept { return gDecoderMemoryLimit.exchange(bytes); }

TLoadPanes::TLoadPanes(int32_t blocks) noexcept : FPrevious(tLoadPaneBlocks) { tLoadPaneBlocks = blocks; }

TLoadPanes::~TLoadPanes() { tLoadPaneBlocks = FPrevious; }

int64_t LoadBytes(int64_t width, int64_t height, int64_t bytesPerPixel, int64_t extraBytes) noexcept {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    if (width <= 0 || height <= 0) return extraBytes;
    if (width > kMaxSide || height > kMaxSide || bytesPerPixel < 0 || extraBytes < 0) return -1;
    // Sides below 2^31 keep width x height below 2^62; each product below is checked before it is made.
    const int64_t pixels = width * height;
    const int64_t blocks = tLoadPaneBlocks;
    const int64_t perPixel = bytesPerPixel + 3 * blocks; // a pane row adds at most 3 bytes of padding
    // With a few blocks at most, bounding the pixels by this also bounds the row padding below.
    if (perPixel > 0 && pixels > kMax / (perPixel + 1)) return -1;
    const int64_t samples = bytesPerPixel * pixels;
    const int64_t panes = blocks * PaneBytes(width, height);
    if (samples > kMax - panes || samples + panes > kMax - extraBytes) return -1;
    return samples + panes + extraBytes;
}

void CheckPictureSize(const char* format, int64_t width, int64_t height, int64_t bytesPerPixel, int64_t extraBytes) {
    if (width <= 0 || height <= 0)
        Raise(EInvalidGraphic(std::string(format) + " picture of " + Size(width, height) +
                              " pixels has no pixels to decode."));
    const int64_t limit = GetDecoderMemoryLimit();
    const int64_t needed = LoadBytes(width, height, bytesPerPixel, extraBytes);
    // Beyond 2^60 pixels even the pane's size would not fit 64 bits.
    if (needed < 0 || needed > limit || width * height > (int64_t{1} << 60))
        Raise(EPictureTooLarge(std::string(format) + " picture of " + Size(width, height) +
                               " pixels is too large: loading it needs more than the limit of " +
                               std::to_string(limit) + " bytes."));
    const int64_t paneSize = PaneBytes(width, height);
    if (paneSize > std::numeric_limits<int32_t>::max())
        Raise(EPictureTooLarge(std::string(format) + " picture of " + Size(width, height) +
                               " pixels is too large: a raster pane of " + std::to_string(paneSize) +
                               " bytes exceeds 2,147,483,647 bytes."));
}

} // namespace Varno::Common::Raster
