// Finder patterns: every row is cut into runs, and five runs in 1:1:3:1:1 make
// a candidate. A candidate stands when the runs through its centre are in
// proportion again vertically, horizontally (which refine the centre) and
// along both diagonals (which, with the straight lines, give the module size
// at any rotation). The same pattern is met on several rows: detections that
// fall within two modules of each other are one pattern, their centres and
// module sizes averaged. Last, each pattern's module size and the direction
// of its sides are measured on 16 lines through its centre (FinderShape.h);
// a pattern whose spans fit no square is none.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "decoder/locate/FinderShape.h"
#include "decoder/locate/LineRuns.h"
#include "decoder/locate/Locate.h"

namespace Varno::Common::QRDecoder {

namespace {

using Locate::InFinderProportion;
using Locate::RunsAlongLine;
using Locate::TFiveRuns;
using Locate::TLineRuns;

constexpr float kSqrt2 = 1.41421356f;
// Fewer pixels across a pattern on its row are noise, not modules that can be
// read (which leaves room for a threshold that thins 2-pixel modules).
constexpr int32_t kMinRowTotal = 10;
constexpr int32_t kMinHits = 2;

int32_t Total(const TFiveRuns& runs) noexcept { return runs[0] + runs[1] + runs[2] + runs[3] + runs[4]; }

// A first module size, for merging and as the guess of FinderShape.h, from
// the spans (6 modules through the centre) along the two axes and the two diagonals. A line at angle a to the pattern's sides
// spans 6 / max(|cos a|, |sin a|) modules' lengths, so for a pattern turned
// by r (0 .. 45 degrees) the axes see 6 m / cos r and the diagonals
// 6 m / cos(45 - r), whose ratio gives tan r = sqrt2 * axes / diagonals - 1.
float ModuleFromSpans(float axes, float diagonals) noexcept {
    const float tanTurn = std::clamp(kSqrt2 * axes / diagonals - 1, 0.0f, 1.0f);
    return axes / (6 * std::sqrt(1 + tanTurn * tanTurn));
}

// Whether the candidate whose centre run's middle is at rowCentreX on row y
// is a finder pattern; its refined centre and module size if so.
bool Confirm(const TBinaryImage& image, float rowCentreX, int32_t y, int32_t rowTotal, TFinderPattern& found) {
    const int32_t maxRun = std::max(2 * rowTotal, 8);
    const auto inRange = [&](const TFiveRuns& runs) {
        const int32_t total = Total(runs);
        return InFinderProportion(runs) && 2 * total >= rowTotal && total <= 2 * rowTotal;
    };
    TLineRuns up, across, down, diagonal, antidiagonal;
    const int32_t x0 = static_cast<int32_t>(rowCentreX);
    if (!RunsAlongLine(image, x0, y, 0, 1, maxRun, up) || !inRange(up.Runs)) return false;
    const int32_t y1 = static_cast<int32_t>(static_cast<float>(y) + 0.5f + up.Centre);
    if (!RunsAlongLine(image, x0, y1, 1, 0, maxRun, across) || !inRange(across.Runs)) return false;
    const float cx = static_cast<float>(x0) + 0.5f + across.Centre;
    const int32_t x1 = static_cast<int32_t>(cx);
    if (!RunsAlongLine(image, x1, y1, 0, 1, maxRun, down) || !inRange(down.Runs)) return false;
    const float cy = static_cast<float>(y1) + 0.5f + down.Centre;
    const int32_t y2 = static_cast<int32_t>(cy);
    if (!RunsAlongLine(image, x1, y2, 1, 1, maxRun, diagonal) || !inRange(diagonal.Runs)) return false;
    if (!RunsAlongLine(image, x1, y2, 1, -1, maxRun, antidiagonal) || !inRange(antidiagonal.Runs)) return false;
    const float axes = (across.Span + down.Span) / 2;
    const float diagonals = kSqrt2 * (diagonal.Span + antidiagonal.Span) / 2;
    // A square's diagonal spans are between 1 / sqrt2 and sqrt2 times its axial ones.
    if (axes > 1.6f * diagonals || diagonals > 1.6f * axes) return false;
    found.Centre = TPointF{cx, cy};
    found.ModuleSize = ModuleFromSpans(axes, diagonals);
    return true;
}

struct TDetection {
    double X = 0, Y = 0, Module = 0;
    int32_t Hits = 0;
};

// Adds a confirmed pattern to the one it repeats, or as a new one.
void Merge(std::vector<TDetection>& detections, const TFinderPattern& found) {
    const double x = found.Centre.X, y = found.Centre.Y, module = found.ModuleSize;
    for (TDetection& d : detections) {
        const double near = 2 * std::max(d.Module, module);
        if (std::abs(d.X - x) > near || std::abs(d.Y - y) > near) continue;
        if (module > 1.5 * d.Module || d.Module > 1.5 * module) continue;
        const double w = 1.0 / (d.Hits + 1);
        d.X += (x - d.X) * w, d.Y += (y - d.Y) * w, d.Module += (module - d.Module) * w;
        ++d.Hits;
        return;
    }
    detections.push_back(TDetection{x, y, module, 1});
}

// The runs of one row, dark or light alternately; the first one's colour in
// firstDark. Long runs are skipped eight pixels at a time.
void RowRuns(const uint8_t* row, int32_t width, std::vector<int32_t>& runs, bool& firstDark) {
    runs.clear();
    firstDark = row[0] != 0;
    uint8_t colour = row[0];
    int32_t start = 0, x = 1;
    while (x < width) {
        const uint64_t same = colour ? 0x0101010101010101ULL : 0;
        uint64_t eight = 0;
        while (x + 8 <= width && (std::memcpy(&eight, row + x, 8), eight == same)) x += 8;
        while (x < width && row[x] == colour) ++x;
        if (x == width) break;
        runs.push_back(x - start);
        start = x;
        colour = row[x];
    }
    runs.push_back(width - start);
}

} // namespace

std::vector<TFinderPattern> FindFinderPatterns(const TBinaryImage& image) {
    if (image.Width <= 0 || image.Height <= 0) return {};
    if (image.Dark.size() != static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height))
        throw std::invalid_argument("FindFinderPatterns: the binary image's size is not consistent");
    std::vector<TDetection> detections;
    std::vector<int32_t> runs;
    for (int32_t y = 0; y < image.Height; ++y) {
        bool firstDark = false;
        RowRuns(&image.Dark[static_cast<size_t>(y) * static_cast<size_t>(image.Width)], image.Width, runs, firstDark);
        int32_t start = 0; // the pixel where runs[i] begins
        for (size_t i = 0; i + 5 <= runs.size(); start += runs[i], ++i) {
            if (((i % 2 == 0) == firstDark) == false) continue; // five runs begin with a dark one
            const TFiveRuns five{runs[i], runs[i + 1], runs[i + 2], runs[i + 3], runs[i + 4]};
            // A row through a pattern of 2-pixel modules crosses 14 pixels or more.
            if (Total(five) < kMinRowTotal || !InFinderProportion(five)) continue;
            const float centreX =
                static_cast<float>(start + runs[i] + runs[i + 1]) + static_cast<float>(runs[i + 2]) / 2;
            TFinderPattern found;
            if (Confirm(image, centreX, y, Total(five), found)) Merge(detections, found);
        }
    }
    std::stable_sort(detections.begin(), detections.end(),
                     [](const TDetection& a, const TDetection& b) { return a.Hits > b.Hits; });
    std::vector<TFinderPattern> patterns;
    patterns.reserve(detections.size());
    for (const TDetection& d : detections) {
        // A finder's centre run is 3 modules high, at least 6 rows: a pattern met on one row only is chance.
        if (d.Hits < kMinHits) continue;
        // Stripes in 1:1:3:1:1 pass every line through them but the one along
        // them; their spans do not fit a square's.
        const TPointF centre{static_cast<float>(d.X), static_cast<float>(d.Y)};
        Locate::TFinderShape shape;
        if (!Locate::MeasureFinderShape(image, centre, static_cast<float>(d.Module), shape)) continue;
        // A pattern whose spans fit no square stands only when rows across a
        // module's height of it found it: a finder in steep perspective, not
        // a ring-like blot in noise.
        if (shape.Orientation < 0 && d.Hits < std::max(3.0, d.Module)) continue;
        patterns.push_back(TFinderPattern{centre, shape.ModuleSize, shape.Orientation});
    }
    return patterns;
}

} // namespace Varno::Common::QRDecoder
