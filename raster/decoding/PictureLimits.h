#pragma once
// The bounds every picture load keeps: a picture is refused, before any of
// its pixels are allocated, when loading it would take more memory than the
// limit (256 MiB unless changed) or when a pane of its size would not fit
// the raster's signed 32-bit PaneSize. The limit counts everything one load
// holds at once: the decoder's samples and buffers and the raster's blocks
// of a pane's size (the panes the load fills, the bitmap a picture is drawn
// on). Lying or truncated files are errors or partial pictures; readers
// never read past what they were given.

#include <cstdint>

#include "foundation/core/Exception.h"

namespace Varno::Common::Raster {

// A picture stream that its reader cannot decode: a damaged, truncated or
// unsupported file.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// A picture larger than the memory limit or the pane size allows.
class EPictureTooLarge : public EInvalidGraphic {
public:
    using EInvalidGraphic::EInvalidGraphic;
};

constexpr int64_t kDefaultDecoderMemoryLimit = int64_t{256} << 20;

// The most bytes one picture load may take. Process-wide; fuzzing and tests
// may lower it. Returns the limit it replaces.
int64_t GetDecoderMemoryLimit() noexcept;
int64_t SetDecoderMemoryLimit(int64_t bytes) noexcept;

// The raster's share of a load, named before its decoder runs: while a
// TLoadPanes lives, CheckPictureSize on the same thread also counts `blocks`
// blocks of a pane of the picture's size. Nested loads (a PNG inside an
// icon) name their own and the outer count returns after them.
class TLoadPanes {
public:
    explicit TLoadPanes(int32_t blocks) noexcept;
    ~TLoadPanes();
    TLoadPanes(const TLoadPanes&) = delete;
    TLoadPanes& operator=(const TLoadPanes&) = delete;

private:
    int32_t FPrevious;
};

// The bytes a load of a picture takes: bytesPerPixel x width x height plus
// extraBytes plus the pane blocks of the TLoadPanes in force; -1 when that
// does not fit 64 bits. Sides are taken as at least 0.
int64_t LoadBytes(int64_t width, int64_t height, int64_t bytesPerPixel, int64_t extraBytes = 0) noexcept;

// Raises EInvalidGraphic for a picture without pixels (width or height not
// above 0) and EPictureTooLarge when LoadBytes exceeds the limit or a pane
// of width x height exceeds 2,147,483,647 bytes; format names the reader in
// the message ("PNG", "Icon", ...).
void CheckPictureSize(const char* format, int64_t width, int64_t height, int64_t bytesPerPixel, int64_t extraBytes = 0);

} // namespace Varno::Common::Raster
