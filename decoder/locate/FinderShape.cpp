#include "decoder/locate/FinderShape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Varno::Common::QRDecoder::Locate {

namespace {

constexpr int32_t kLines = 16;      // over half a turn: every 11.25 degrees
constexpr int32_t kTurns = 90;      // candidate turns of the sides, a degree apart
constexpr int32_t kMinLines = 10;   // lines that must cross cleanly
constexpr float kMaxMisfit = 0.15f; // a line further off the fit than this share is left out of the refit

// Span in modules of a line at angle a to the sides: 6 / max(|cos a|, |sin a|).
struct TSpanTable {
    std::array<std::array<float, kLines>, kTurns> Modules{};
    std::array<float, kLines> Cos{}, Sin{};
    TSpanTable() {
        for (int32_t i = 0; i < kLines; ++i) {
            const double a = std::numbers::pi * i / kLines;
            Cos[static_cast<size_t>(i)] = static_cast<float>(std::cos(a));
            Sin[static_cast<size_t>(i)] = static_cast<float>(std::sin(a));
            for (int32_t t = 0; t < kTurns; ++t) {
                const double d = a - std::numbers::pi / 2 * t / kTurns;
                Modules[static_cast<size_t>(t)][static_cast<size_t>(i)] =
                    static_cast<float>(6 / std::max(std::abs(std::cos(d)), std::abs(std::sin(d))));
            }
        }
    }
};

const TSpanTable& Spans() {
    static const TSpanTable table;
    return table;
}

// Distance from the centre to the middle of the outer dark ring along the
// unit direction (ux, uy); negative when the line does not cross cleanly.
float HalfSpan(const TBinaryImage& image, TPointF centre, float ux, float uy, float step, float limit) noexcept {
    int32_t phase = 0; // 0 centre, 1 light ring, 2 outer ring
    float ringStart = 0;
    for (float t = step; t <= limit; t += step) {
        const int32_t x = static_cast<int32_t>(std::floor(centre.X + t * ux));
        const int32_t y = static_cast<int32_t>(std::floor(centre.Y + t * uy));
        // The border ends the outer ring; earlier it ends the line.
        if (x < 0 || y < 0 || x >= image.Width || y >= image.Height) return phase == 2 ? (ringStart + t) / 2 : -1;
        const bool dark = image.At(x, y);
        if (phase == 0 && !dark)
            phase = 1;
        else if (phase == 1 && dark)
            phase = 2, ringStart = t - step / 2;
        else if (phase == 2 && !dark)
            return (ringStart + t - step / 2) / 2;
    }
    return -1;
}

struct TFit {
    int32_t Turn = 0;
    float Module = 0;
    float Error = 0;
};

// The best turn and its module size by least squares over the lines in use.
TFit FitSpans(const std::array<float, kLines>& spans, const std::array<bool, kLines>& use) noexcept {
    const TSpanTable& table = Spans();
    TFit best{0, 0, INFINITY};
    for (int32_t t = 0; t < kTurns; ++t) {
        const auto& p = table.Modules[static_cast<size_t>(t)];
        float sp = 0, pp = 0, ss = 0;
        for (size_t i = 0; i < kLines; ++i)
            if (use[i]) sp += spans[i] * p[i], pp += p[i] * p[i], ss += spans[i] * spans[i];
        const float module = sp / pp;
        const float error = ss - module * sp; // the residual sum of squares at that module size
        if (error < best.Error) best = TFit{t, module, error};
    }
    return best;
}

} // namespace

bool MeasureFinderShape(const TBinaryImage& image, TPointF centre, float moduleGuess, TFinderShape& shape) noexcept {
    const int32_t cx = static_cast<int32_t>(std::floor(centre.X)), cy = static_cast<int32_t>(std::floor(centre.Y));
    if (cx < 0 || cy < 0 || cx >= image.Width || cy >= image.Height || !image.At(cx, cy)) return false;
    const TSpanTable& table = Spans();
    const float step = std::clamp(moduleGuess / 4, 0.25f, 0.5f), limit = 7 * moduleGuess;
    std::array<float, kLines> spans{};
    std::array<bool, kLines> use{};
    int32_t clean = 0;
    for (size_t i = 0; i < kLines; ++i) {
        const float ahead = HalfSpan(image, centre, table.Cos[i], table.Sin[i], step, limit);
        const float behind = HalfSpan(image, centre, -table.Cos[i], -table.Sin[i], step, limit);
        use[i] = ahead > 0 && behind > 0;
        spans[i] = ahead + behind;
        clean += use[i] ? 1 : 0;
    }
    if (clean < kMinLines) return false;
    TFit fit = FitSpans(spans, use);
    // Once more without the lines that a stray module or the border bent.
    int32_t kept = 0;
    for (size_t i = 0; i < kLines; ++i) {
        if (!use[i]) continue;
        const float expected = fit.Module * table.Modules[static_cast<size_t>(fit.Turn)][i];
        use[i] = std::abs(spans[i] - expected) <= kMaxMisfit * expected;
        kept += use[i] ? 1 : 0;
    }
    if (kept < kMinLines) {
        // Every line crossing ring within ring is a finder all the same, seen in
        // steep perspective (its square drawn as a trapezoid); stripes never
        // show that, the lines along them meeting no ring.
        if (clean < kLines) return false;
        shape.ModuleSize = fit.Module;
        shape.Orientation = -1;
        return true;
    }
    if (kept < clean) fit = FitSpans(spans, use);
    shape.ModuleSize = fit.Module;
    shape.Orientation = static_cast<float>(std::numbers::pi / 2 * fit.Turn / kTurns);
    return true;
}

} // namespace Varno::Common::QRDecoder::Locate
