#pragma once
// The bounds every picture reader keeps: a picture is refused, before any of
// its pixels are allocated, when its decoder would need more memory than the
// limit (256 MiB unless changed) or when a pane of its size would not fit
// the raster's signed 32-bit PaneSize. Lying or truncated files are errors
// or partial pictures; readers never read past what they were given.

#include <cstdint>

#include "foundation/core/Exception.h"

namespace Varno::Common::Raster {

// A picture stream that its reader cannot decode: a damaged, truncated or
// unsupported file.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// A picture larger than the decoder's memory limit or the pane size allows.
class EPictureTooLarge : public EInvalidGraphic {
public:
    using EInvalidGraphic::EInvalidGraphic;
};

constexpr int64_t kDefaultDecoderMemoryLimit = int64_t{256} << 20;

// The most bytes a decoder may ask for one picture. Process-wide; fuzzing
// and tests may lower it. Returns the limit it replaces.
int64_t GetDecoderMemoryLimit() noexcept;
int64_t SetDecoderMemoryLimit(int64_t bytes) noexcept;

// Raises EInvalidGraphic for a picture without pixels (width or height not
// above 0) and EPictureTooLarge when bytesPerPixel x width x height plus
// extraBytes (a decoder's row buffers) exceeds the limit or a pane of
// width x height exceeds 2,147,483,647 bytes; format names the reader in the
// message ("PNG", "icon", ...).
void CheckPictureSize(const char* format, int64_t width, int64_t height, int64_t bytesPerPixel, int64_t extraBytes = 0);

} // namespace Varno::Common::Raster
