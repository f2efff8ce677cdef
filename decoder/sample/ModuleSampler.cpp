#include "decoder/sample/ModuleSampler.h"

#include <cmath>

namespace Varno::Common::QRDecoder::Sampling {

namespace {

// 0 light, 1 dark, -1 outside the picture.
int32_t PixelAt(const TBinaryImage& image, TPointF p) noexcept {
    if (!(p.X >= 0 && p.Y >= 0 && p.X < static_cast<float>(image.Width) && p.Y < static_cast<float>(image.Height))) {
        return -1;
    }
    return image.At(static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y)) ? 1 : 0;
}

// Where the four extra points of a module sit, in modules from its centre:
// well inside the module, clear of the blur at its edges.
constexpr float kSpread = 0.22f;

// The module at grid cell (x, y): 0 light, 1 dark, -1 centre outside.
int32_t SampleModule(const TBinaryImage& image, const TGridMap& map, int32_t x, int32_t y, bool fivePoints) {
    const float cx = static_cast<float>(x) + 0.5f;
    const float cy = static_cast<float>(y) + 0.5f;
    const int32_t centre = PixelAt(image, map.Map(cx, cy));
    if (centre < 0 || !fivePoints) {
        return centre;
    }
    int32_t dark = centre, seen = 1;
    for (const auto& [dx, dy] : {std::pair{-kSpread, -kSpread}, std::pair{kSpread, -kSpread},
                                 std::pair{-kSpread, kSpread}, std::pair{kSpread, kSpread}}) {
        const int32_t v = PixelAt(image, map.Map(cx + dx, cy + dy));
        if (v >= 0) {
            dark += v;
            ++seen;
        }
    }
    // A tie (an even count, with some points outside) goes to the centre.
    return 2 * dark == seen ? centre : (2 * dark > seen ? 1 : 0);
}

float ModulePixels(const TGridMap& map, int32_t side) {
    const float middle = static_cast<float>(side) / 2;
    const TPointF a = map.Map(middle, middle);
    const TPointF b = map.Map(middle + 1, middle);
    const TPointF c = map.Map(middle, middle + 1);
    return (std::hypot(b.X - a.X, b.Y - a.Y) + std::hypot(c.X - a.X, c.Y - a.Y)) / 2;
}

} // namespace

TModuleGrid SampleGrid(const TBinaryImage& image, const TGridMap& map, int32_t side) {
    TModuleGrid grid;
    grid.Side = side;
    const size_t cells = static_cast<size_t>(side) * static_cast<size_t>(side);
    grid.Dark.assign(cells, 0);
    const bool fivePoints = ModulePixels(map, side) >= 3;
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            const int32_t v = SampleModule(image, map, x, y, fivePoints);
            const size_t k = static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x);
            if (v < 0) {
                if (grid.Unsure.empty()) {
                    grid.Unsure.assign(cells, 0);
                }
                grid.Unsure[k] = 1;
            } else {
                grid.Dark[k] = static_cast<uint8_t>(v);
            }
        }
    }
    return grid;
}

uint32_t ReadVersionBits(const TBinaryImage& image, const TGridMap& map, int32_t side, bool bottomLeft) {
    const bool fivePoints = ModulePixels(map, side) >= 3;
    uint32_t bits = 0;
    for (int32_t i = 0; i < 18; ++i) {
        const int32_t along = side - 11 + i % 3;
        const int32_t across = i / 3;
        const int32_t v = bottomLeft ? SampleModule(image, map, across, along, fivePoints)
                                     : SampleModule(image, map, along, across, fivePoints);
        if (v > 0) {
            bits |= 1u << i;
        }
    }
    return bits;
}

} // namespace Varno::Common::QRDecoder::Sampling
