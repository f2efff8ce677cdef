#pragma once
// The pictures and records the decoder's stages hand on to each other.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varno::Common::QRDecoder {

struct TPointF {
    float X = 0;
    float Y = 0;
};

// A picture after the threshold: one byte per pixel, 1 dark, 0 light, rows
// top-down, Width bytes per row.
struct TBinaryImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Dark;
    bool At(int32_t x, int32_t y) const noexcept {
        return Dark[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)] != 0;
    }
};

// One finder pattern: its centre in picture pixels (pixel (x, y) covers
// x .. x + 1) and the estimated size of one module in pixels.
struct TFinderPattern {
    TPointF Centre;
    float ModuleSize = 0;
    // The direction of the pattern's sides against the picture's x axis, in
    // radians, 0 .. pi / 2 (a square looks the same a quarter turn on);
    // negative when it was not measured.
    float Orientation = -1;
};

// Three finder patterns that may be one symbol, named for where they sit in
// an upright symbol read in the normal (not mirrored) sense: the cross
// product of (TopRight - TopLeft) and (BottomLeft - TopLeft) is positive in
// picture coordinates (y down).
struct TFinderTriple {
    TFinderPattern TopLeft;
    TFinderPattern TopRight;
    TFinderPattern BottomLeft;
};

// A sampled symbol: Side x Side modules, row-major (index y * Side + x),
// 1 dark. Side = 17 + 4 * version once read; a sampler may produce any side.
struct TModuleGrid {
    int32_t Side = 0;
    std::vector<uint8_t> Dark;
    // Empty, or Side x Side like Dark: 1 where the sampler could not tell
    // (outside the picture, or too near the threshold), so that the codewords
    // there can be treated as erasures.
    std::vector<uint8_t> Unsure;
    bool At(int32_t x, int32_t y) const noexcept { return Dark[static_cast<size_t>(y * Side + x)] != 0; }
};

} // namespace Varno::Common::QRDecoder
