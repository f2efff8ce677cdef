#include "decoder/sample/GridMap.h"

#include <algorithm>
#include <optional>

#include "decoder/sample/AlignmentSearch.h"
#include "decoder/sample/SymbolGeometry.h"

namespace Varno::Common::QRDecoder::Sampling {

TGridMap::TGridMap(const TPerspectiveTransform& whole) : FRegions{whole} {}

TGridMap::TGridMap(std::vector<float> lines, const std::vector<TPointF>& points) : FLines(std::move(lines)) {
    const size_t n = FLines.size();
    FRegions.reserve((n - 1) * (n - 1));
    for (size_t j = 0; j + 1 < n; ++j) {
        for (size_t i = 0; i + 1 < n; ++i) {
            const std::array<TPointF, 4> grid{{{FLines[i], FLines[j]},
                                               {FLines[i + 1], FLines[j]},
                                               {FLines[i + 1], FLines[j + 1]},
                                               {FLines[i], FLines[j + 1]}}};
            const std::array<TPointF, 4> picture{
                {points[j * n + i], points[j * n + i + 1], points[(j + 1) * n + i + 1], points[(j + 1) * n + i]}};
            FRegions.push_back(TPerspectiveTransform::FromQuadrilaterals(grid, picture));
        }
    }
}

size_t TGridMap::RegionOf(float coordinate) const noexcept {
    // The last line at or before the coordinate, among the region starts.
    const auto end = FLines.end() - 1;
    const auto after = std::upper_bound(FLines.begin() + 1, end, coordinate);
    return static_cast<size_t>(after - FLines.begin() - 1);
}

TPointF TGridMap::Map(float x, float y) const noexcept {
    if (FLines.empty()) {
        return FRegions[0].Map(x, y);
    }
    const size_t regionsPerRow = FLines.size() - 1;
    return FRegions[RegionOf(y) * regionsPerRow + RegionOf(x)].Map(x, y);
}

namespace {

// How far from its prediction an alignment pattern is looked for, in
// modules: the bottom-right one of a small version, predicted from the
// finders alone; the patterns of larger versions, each predicted from its
// found neighbours.
constexpr float kCornerRadius = 5;
constexpr float kNeighbourRadius = 3;

TPointF Minus(TPointF a, TPointF b) noexcept { return {a.X - b.X, a.Y - b.Y}; }
TPointF Plus(TPointF a, TPointF b) noexcept { return {a.X + b.X, a.Y + b.Y}; }

// The bottom-right alignment pattern of a small version: near where the
// finders' sizes say first, then near the parallelogram's corner. (A wider
// search finds data modules that look like one under steep views.)
std::optional<TPointF> FindCornerPattern(const TBinaryImage& image, const TFinderTriple& triple, int32_t side,
                                         const TPerspectiveTransform& parallelogram) {
    const float corner = static_cast<float>(side) - 6.5f;
    TLocalFrame expected = FrameAt(parallelogram, corner, corner);
    const TPointF flat = expected.Centre;
    expected.Centre = PerspectivePrediction(triple, side, corner, corner);
    if (auto found = FindAlignmentPattern(image, expected, kCornerRadius)) {
        return found;
    }
    expected.Centre = flat;
    return FindAlignmentPattern(image, expected, kCornerRadius);
}

// Where the crossing (i, j) of the alignment grid should be, from the
// crossings before it (left and above): the fourth corner of the
// parallelogram of its neighbours, or the line through the two before it, or
// the base transform's point shifted as its neighbours are.
TPointF Predict(const std::vector<TPointF>& points, const std::vector<TPointF>& base, const std::vector<float>& lines,
                size_t i, size_t j) {
    const size_t n = lines.size();
    auto at = [&](size_t x, size_t y) { return points[y * n + x]; };
    // On, by the spacing of the lines (the first gap is often shorter).
    auto extend = [&](TPointF before, TPointF last, size_t m) {
        const float r = (lines[m] - lines[m - 1]) / (lines[m - 1] - lines[m - 2]);
        return TPointF{last.X + (last.X - before.X) * r, last.Y + (last.Y - before.Y) * r};
    };
    if (i >= 1 && j >= 1) {
        return Minus(Plus(at(i - 1, j), at(i, j - 1)), at(i - 1, j - 1));
    }
    if (i >= 2) {
        return extend(at(i - 2, j), at(i - 1, j), i);
    }
    if (j >= 2) {
        return extend(at(i, j - 2), at(i, j - 1), j);
    }
    const size_t k = j * n + i;
    if (i == 1 || j == 1) {
        const size_t previous = i == 1 ? j * n : (j - 1) * n + i;
        return Plus(base[k], Minus(points[previous], base[previous]));
    }
    return base[k];
}

} // namespace

TGridMap MapSymbol(const TBinaryImage& image, const TFinderTriple& triple, int32_t version,
                   TPerspectiveTransform& whole) {
    const int32_t side = SideOf(version);
    const TPerspectiveTransform parallelogram = FinderParallelogram(triple, side);
    whole = parallelogram;
    if (version < 2) {
        return TGridMap(whole);
    }
    if (version < 7) {
        if (const auto found = FindCornerPattern(image, triple, side, parallelogram)) {
            whole = FinderAndAlignment(triple, side, *found);
        }
        return TGridMap(whole);
    }
    // Larger versions: every alignment pattern, outward from the top-left
    // finder, each looked for where the ones found so far say it is, so that
    // the bottom-right one is predicted from close by.
    const std::vector<int32_t> centres = AlignmentCentres(version);
    const size_t n = centres.size();
    std::vector<float> lines(n);
    for (size_t i = 0; i < n; ++i) {
        lines[i] = static_cast<float>(centres[i]) + 0.5f;
    }
    std::vector<TPointF> base(n * n), points(n * n);
    for (size_t j = 0; j < n; ++j) {
        for (size_t i = 0; i < n; ++i) {
            base[j * n + i] = parallelogram.Map(lines[i], lines[j]);
        }
    }
    auto finderCorner = [n](size_t i, size_t j) {
        return (i == 0 && j == 0) || (i == n - 1 && j == 0) || (i == 0 && j == n - 1);
    };
    std::vector<uint8_t> found(n * n, 0);
    for (size_t sum = 0; sum <= 2 * (n - 1); ++sum) {
        for (size_t j = sum < n ? 0 : sum - (n - 1); j <= std::min(sum, n - 1); ++j) {
            const size_t i = sum - j;
            const size_t k = j * n + i;
            points[k] = base[k];
            if (finderCorner(i, j)) {
                continue;
            }
            TLocalFrame frame = FrameAt(parallelogram, lines[i], lines[j]);
            frame.Centre = Predict(points, base, lines, i, j);
            const auto pattern = FindAlignmentPattern(image, frame, kNeighbourRadius);
            points[k] = pattern ? *pattern : frame.Centre;
            found[k] = pattern ? 1 : 0;
        }
    }
    whole = FinderAndAlignment(triple, side, points[n * n - 1]);
    // A second look for the patterns missed, now from the one transform the
    // finders and the bottom-right pattern make, shifted as the found
    // neighbours are; the crossings inside the finders from that transform alone.
    for (size_t j = 0; j < n; ++j) {
        for (size_t i = 0; i < n; ++i) {
            const size_t k = j * n + i;
            if (found[k]) {
                continue;
            }
            TLocalFrame frame = FrameAt(whole, lines[i], lines[j]);
            if (finderCorner(i, j)) {
                points[k] = frame.Centre;
                continue;
            }
            TPointF shift{0, 0};
            int32_t count = 0;
            for (const auto& [di, dj] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
                const size_t x = i + static_cast<size_t>(di), y = j + static_cast<size_t>(dj);
                if (x < n && y < n && found[y * n + x]) {
                    shift = Plus(shift, Minus(points[y * n + x], whole.Map(lines[x], lines[y])));
                    ++count;
                }
            }
            if (count > 0) {
                frame.Centre =
                    Plus(frame.Centre, {shift.X / static_cast<float>(count), shift.Y / static_cast<float>(count)});
            }
            const auto pattern = FindAlignmentPattern(image, frame, kNeighbourRadius);
            points[k] = pattern ? *pattern : frame.Centre;
        }
    }
    return TGridMap(std::move(lines), points);
}

} // namespace Varno::Common::QRDecoder::Sampling
