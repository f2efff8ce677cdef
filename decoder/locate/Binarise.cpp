// The local threshold. The picture is cut into tiles of kTile x kTile pixels;
// one pass gathers each tile's darkest and lightest pixel and its mean. A
// tile's threshold is halfway between the darkest and the lightest pixel of
// its neighbourhood of tiles: unlike a mean, that midpoint does not drift
// towards the light of a wide margin, which would darken the blurred light
// rings of small modules beside it. A neighbourhood with less than
// kMinContrast between its darkest and lightest pixel, or whose tile means
// hardly differ, shows no edge (the inside of a large module, a blank
// margin): its tiles take the thresholds of the nearest tiles that do see
// an edge. A second pass compares every pixel with its tile's threshold.
// The narrow neighbourhood takes the mean of its tiles' means instead, which
// follows light that changes within a few modules.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "decoder/locate/Locate.h"

namespace Varno::Common::QRDecoder {

namespace {

constexpr int32_t kTile = 8;
// Tiles on each side of a tile's neighbourhood, wide and narrow.
constexpr int32_t kWideRadius = 2;
constexpr int32_t kNarrowRadius = 1;
// Grey levels between the darkest and lightest pixel of an edge: a symbol
// printed as faint as 12 levels has them (flat noisy paper, which spreads
// its pixels further, is told apart by its tile means below).
constexpr int32_t kMinContrast = 10;
// Between the darkest and lightest tile mean of a neighbourhood with an edge.
// Noise spreads single pixels far apart but hardly moves a mean of 64, so a
// noisy flat area falls below this, while any edge, even of 2-pixel modules
// at low contrast, moves the means of the tiles it crosses.
constexpr int32_t kMinMeanContrast = 6;
constexpr int32_t kUnresolved = -1;
constexpr int32_t kAllDark = 256; // a threshold above every grey value

struct TTileStats {
    int32_t TilesX = 0, TilesY = 0;
    std::vector<uint8_t> Min, Max, Mean;
};

// Column by column over a tile row's rows first (loops the compiler turns
// into vector instructions), then tile by tile over the columns.
TTileStats GatherTiles(const TGreyView& picture) {
    TTileStats s;
    s.TilesX = (picture.Width + kTile - 1) / kTile;
    s.TilesY = (picture.Height + kTile - 1) / kTile;
    const size_t count = static_cast<size_t>(s.TilesX) * static_cast<size_t>(s.TilesY);
    s.Min.resize(count);
    s.Max.resize(count);
    s.Mean.resize(count);
    const size_t width = static_cast<size_t>(picture.Width);
    std::vector<uint8_t> columnMin(width), columnMax(width);
    std::vector<uint16_t> columnSum(width); // at most kTile * 255
    for (int32_t ty = 0; ty < s.TilesY; ++ty) {
        const int32_t y0 = ty * kTile, y1 = std::min(picture.Height, y0 + kTile);
        std::fill(columnMin.begin(), columnMin.end(), uint8_t{255});
        std::fill(columnMax.begin(), columnMax.end(), uint8_t{0});
        std::fill(columnSum.begin(), columnSum.end(), uint16_t{0});
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* row = picture.Pixels + static_cast<ptrdiff_t>(y) * picture.Stride;
            for (size_t x = 0; x < width; ++x) {
                columnMin[x] = std::min(columnMin[x], row[x]);
                columnMax[x] = std::max(columnMax[x], row[x]);
                columnSum[x] = static_cast<uint16_t>(columnSum[x] + row[x]);
            }
        }
        for (int32_t tx = 0; tx < s.TilesX; ++tx) {
            const size_t x0 = static_cast<size_t>(tx) * kTile, x1 = std::min(width, x0 + kTile);
            uint8_t lo = 255, hi = 0;
            uint32_t sum = 0;
            for (size_t x = x0; x < x1; ++x) {
                lo = std::min(lo, columnMin[x]);
                hi = std::max(hi, columnMax[x]);
                sum += columnSum[x];
            }
            const size_t t = static_cast<size_t>(ty) * static_cast<size_t>(s.TilesX) + static_cast<size_t>(tx);
            s.Min[t] = lo;
            s.Max[t] = hi;
            s.Mean[t] = static_cast<uint8_t>(sum / static_cast<uint32_t>((x1 - x0) * static_cast<size_t>(y1 - y0)));
        }
    }
    return s;
}

// Each tile's threshold from its neighbourhood, or kUnresolved where the
// neighbourhood is flat.
std::vector<int32_t> NeighbourhoodThresholds(const TTileStats& s, TNeighbourhood neighbourhood) {
    const bool narrow = neighbourhood == TNeighbourhood::Narrow;
    const int32_t radius = narrow ? kNarrowRadius : kWideRadius;
    std::vector<int32_t> thresholds(s.Min.size());
    for (int32_t ty = 0; ty < s.TilesY; ++ty) {
        const int32_t ny0 = std::max(0, ty - radius), ny1 = std::min(s.TilesY - 1, ty + radius);
        for (int32_t tx = 0; tx < s.TilesX; ++tx) {
            const int32_t nx0 = std::max(0, tx - radius), nx1 = std::min(s.TilesX - 1, tx + radius);
            int32_t lo = 255, hi = 0, meanLo = 255, meanHi = 0, meanSum = 0, tiles = 0;
            for (int32_t ny = ny0; ny <= ny1; ++ny) {
                const size_t base = static_cast<size_t>(ny) * static_cast<size_t>(s.TilesX);
                for (int32_t nx = nx0; nx <= nx1; ++nx) {
                    const size_t t = base + static_cast<size_t>(nx);
                    lo = std::min<int32_t>(lo, s.Min[t]);
                    hi = std::max<int32_t>(hi, s.Max[t]);
                    meanLo = std::min<int32_t>(meanLo, s.Mean[t]);
                    meanHi = std::max<int32_t>(meanHi, s.Mean[t]);
                    meanSum += s.Mean[t];
                    ++tiles;
                }
            }
            int32_t& threshold =
                thresholds[static_cast<size_t>(ty) * static_cast<size_t>(s.TilesX) + static_cast<size_t>(tx)];
            if (hi - lo < kMinContrast || meanHi - meanLo < kMinMeanContrast) {
                threshold = kUnresolved;
                continue;
            }
            threshold = narrow ? (meanSum + tiles / 2) / tiles : (lo + hi + 1) / 2;
        }
    }
    return thresholds;
}

// Flat tiles take the mean threshold of their resolved neighbours, ring by
// ring outwards from the tiles that see an edge (a breadth-first fill), and
// by it one colour for the whole tile, that of their mean: a flat tile holds
// no edge, and its noise must not speckle it. With no edge anywhere,
// everything is light.
void FillFlatTiles(std::vector<int32_t>& thresholds, const TTileStats& tiles) {
    const int32_t tilesX = tiles.TilesX, tilesY = tiles.TilesY;
    enum : uint8_t { kFlat, kQueued, kFilled, kKnown };
    std::vector<uint8_t> state(thresholds.size(), kFlat);
    std::vector<int32_t> frontier, next;
    for (size_t t = 0; t < thresholds.size(); ++t)
        if (thresholds[t] != kUnresolved) state[t] = kKnown, frontier.push_back(static_cast<int32_t>(t));
    if (frontier.empty()) {
        std::fill(thresholds.begin(), thresholds.end(), 0);
        return;
    }
    constexpr std::pair<int32_t, int32_t> kSides[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    const auto forSides = [&](int32_t t, auto&& visit) {
        const int32_t tx = t % tilesX, ty = t / tilesX;
        for (const auto& [dx, dy] : kSides)
            if (tx + dx >= 0 && ty + dy >= 0 && tx + dx < tilesX && ty + dy < tilesY)
                visit(static_cast<size_t>((ty + dy) * tilesX + tx + dx));
    };
    while (!frontier.empty()) {
        next.clear();
        for (const int32_t t : frontier)
            forSides(t, [&](size_t n) {
                if (state[n] == kFlat) state[n] = kQueued, next.push_back(static_cast<int32_t>(n));
            });
        for (const int32_t t : next) {
            int32_t sum = 0, count = 0;
            forSides(t, [&](size_t n) {
                if (state[n] >= kFilled) sum += thresholds[n], ++count;
            });
            thresholds[static_cast<size_t>(t)] = sum / count;
        }
        for (const int32_t t : next) state[static_cast<size_t>(t)] = kFilled;
        frontier.swap(next);
    }
    for (size_t t = 0; t < thresholds.size(); ++t)
        if (state[t] == kFilled) thresholds[t] = tiles.Mean[t] < thresholds[t] ? kAllDark : 0;
}

} // namespace

TBinaryImage Binarise(const TGreyView& picture, bool lightOnDark, TNeighbourhood neighbourhood) {
    if (picture.Width < 0 || picture.Height < 0 || (picture.Width > 0 && picture.Height > 0 && !picture.Pixels) ||
        picture.Stride < picture.Width)
        throw std::invalid_argument("Binarise: the grey view's size or stride is not consistent");
    TBinaryImage image;
    if (picture.Width == 0 || picture.Height == 0) return image;
    image.Width = picture.Width;
    image.Height = picture.Height;
    image.Dark.resize(static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height));

    const TTileStats tiles = GatherTiles(picture);
    std::vector<int32_t> thresholds = NeighbourhoodThresholds(tiles, neighbourhood);
    FillFlatTiles(thresholds, tiles);

    // Each tile row's thresholds spread to one per pixel, for a comparison
    // loop the compiler turns into vector instructions.
    const uint8_t invert = lightOnDark ? 1 : 0;
    const size_t width = static_cast<size_t>(picture.Width);
    std::vector<int16_t> pixelThresholds(width);
    for (int32_t y = 0; y < picture.Height; ++y) {
        if (y % kTile == 0) {
            const int32_t* tileRow = &thresholds[static_cast<size_t>(y / kTile) * static_cast<size_t>(tiles.TilesX)];
            for (size_t x = 0; x < width; ++x) pixelThresholds[x] = static_cast<int16_t>(tileRow[x / kTile]);
        }
        const uint8_t* row = picture.Pixels + static_cast<ptrdiff_t>(y) * picture.Stride;
        uint8_t* out = &image.Dark[static_cast<size_t>(y) * width];
        for (size_t x = 0; x < width; ++x)
            out[x] = static_cast<uint8_t>((static_cast<int16_t>(row[x]) < pixelThresholds[x] ? 1 : 0) ^ invert);
    }
    return image;
}

} // namespace Varno::Common::QRDecoder
