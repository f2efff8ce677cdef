#pragma once
// The one grey a colour pixel reads as, wherever the reader turns colour to
// grey (a raster's colour pane, a caller's RGB or BGR pixels), so that a
// picture file and its pixels read alike.

#include <cstdint>

namespace Varno::Common::QRDecoder {

// 0.299 R + 0.587 G + 0.114 B, in thousandths, rounded.
constexpr uint8_t GreyLevel(uint32_t red, uint32_t green, uint32_t blue) noexcept {
    return static_cast<uint8_t>((299u * red + 587u * green + 114u * blue + 500u) / 1000u);
}

} // namespace Varno::Common::QRDecoder
