#include "decoder/sample/AlignmentSearch.h"

#include <algorithm>
#include <cmath>

namespace Varno::Common::QRDecoder::Sampling {

namespace {

bool DarkAt(const TBinaryImage& image, float x, float y) noexcept {
    if (!(x >= 0 && y >= 0 && x < static_cast<float>(image.Width) && y < static_cast<float>(image.Height))) {
        return false;
    }
    return image.At(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// Light, dark, light runs of about the same length, each about a module.
bool OneOneOne(int32_t a, int32_t b, int32_t c, float module) noexcept {
    const float mean = static_cast<float>(a + b + c) / 3;
    if (mean < 0.5f * module || mean > 1.6f * module) {
        return false;
    }
    const float slack = 0.7f * mean + 0.5f;
    return std::abs(static_cast<float>(a) - mean) < slack && std::abs(static_cast<float>(b) - mean) < slack &&
           std::abs(static_cast<float>(c) - mean) < slack;
}

// Along one line through (x, y), in steps (dx, dy): the dark run holding the
// start, then a light run on either side ending in dark; the dark run's
// centre (in pixel coordinates along the line), or NaN; span receives the
// length of the three runs.
float CrossCheck(const TBinaryImage& image, int32_t x, int32_t y, int32_t dx, int32_t dy, float module, int32_t& span) {
    const int32_t limit = static_cast<int32_t>(std::ceil(2.5f * module)) + 2;
    auto inside = [&](int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < image.Width && py < image.Height; };
    if (!inside(x, y) || !image.At(x, y)) {
        return NAN;
    }
    int32_t runs[2][2]{}; // [backwards, forwards][dark, light]
    for (int side = 0; side < 2; ++side) {
        const int32_t sx = side == 0 ? -dx : dx;
        const int32_t sy = side == 0 ? -dy : dy;
        int32_t px = x + sx, py = y + sy;
        while (inside(px, py) && image.At(px, py) && runs[side][0] < limit) {
            ++runs[side][0];
            px += sx;
            py += sy;
        }
        while (inside(px, py) && !image.At(px, py) && runs[side][1] < limit) {
            ++runs[side][1];
            px += sx;
            py += sy;
        }
        if (!inside(px, py) || !image.At(px, py)) {
            return NAN; // the light run must end in the dark ring
        }
    }
    const int32_t dark = runs[0][0] + runs[1][0] + 1;
    if (!OneOneOne(runs[0][1], dark, runs[1][1], module)) {
        return NAN;
    }
    span = runs[0][1] + dark + runs[1][1];
    const int32_t start = (dx != 0 ? x : y) - runs[0][0];
    return static_cast<float>(start) + static_cast<float>(dark) / 2;
}

// Of the 25 modules of a pattern, how many noise and blur may turn.
constexpr int32_t kMostMismatches = 3;

// How many of the 25 modules around the centre differ from an alignment pattern.
int32_t Mismatches(const TBinaryImage& image, TPointF centre, const TLocalFrame& f) {
    int32_t wrong = 0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            const bool wantDark = std::max(std::abs(i), std::abs(j)) != 1;
            const float x = centre.X + static_cast<float>(i) * f.Right.X + static_cast<float>(j) * f.Down.X;
            const float y = centre.Y + static_cast<float>(i) * f.Right.Y + static_cast<float>(j) * f.Down.Y;
            wrong += DarkAt(image, x, y) != wantDark ? 1 : 0;
        }
    }
    return wrong;
}

// The length a line along the picture's x axis (alongX) or y axis takes to
// cross the pattern's 3 x 3 middle, were the frame exact: where the grid
// offset reaches 1.5 modules in either grid direction.
float ExpectedSpan(const TLocalFrame& f, bool alongX) {
    const float det = f.Right.X * f.Down.Y - f.Down.X * f.Right.Y;
    if (det == 0) {
        return 0;
    }
    // Grid steps per pixel along the axis: a column of the inverse of [Right Down].
    const float gx = (alongX ? f.Down.Y : -f.Down.X) / det;
    const float gy = (alongX ? -f.Right.Y : f.Right.X) / det;
    const float fastest = std::max(std::abs(gx), std::abs(gy));
    return fastest > 0 ? 3 / fastest : 0;
}

// The centre a row candidate refines to: column, then row, then column
// again; the frame rescaled by the spans measured there before the modules
// around it are checked, since a perspective view makes the estimate's
// module size wrong by a fifth or more.
std::optional<TPointF> Refine(const TBinaryImage& image, float x, int32_t row, const TLocalFrame& f) {
    int32_t spanY = 0, spanX = 0;
    const float cy = CrossCheck(image, static_cast<int32_t>(x), row, 0, 1, f.Module, spanY);
    if (std::isnan(cy)) {
        return std::nullopt;
    }
    const float cx = CrossCheck(image, static_cast<int32_t>(x), static_cast<int32_t>(cy), 1, 0, f.Module, spanX);
    if (std::isnan(cx)) {
        return std::nullopt;
    }
    const float cy2 = CrossCheck(image, static_cast<int32_t>(cx), static_cast<int32_t>(cy), 0, 1, f.Module, spanY);
    const TPointF centre{cx, std::isnan(cy2) ? cy : cy2};
    const float expectedX = ExpectedSpan(f, true);
    const float expectedY = ExpectedSpan(f, false);
    if (!(expectedX > 0) || !(expectedY > 0)) {
        return std::nullopt;
    }
    const float scale =
        std::clamp((static_cast<float>(spanX) / expectedX + static_cast<float>(spanY) / expectedY) / 2, 0.5f, 2.0f);
    TLocalFrame measured = f;
    measured.Right = {f.Right.X * scale, f.Right.Y * scale};
    measured.Down = {f.Down.X * scale, f.Down.Y * scale};
    if (Mismatches(image, centre, measured) > kMostMismatches) {
        return std::nullopt;
    }
    return centre;
}

} // namespace

TLocalFrame FrameAt(const TPerspectiveTransform& t, float x, float y) {
    TLocalFrame f;
    f.Centre = t.Map(x, y);
    const TPointF right = t.Map(x + 1, y);
    const TPointF down = t.Map(x, y + 1);
    f.Right = {right.X - f.Centre.X, right.Y - f.Centre.Y};
    f.Down = {down.X - f.Centre.X, down.Y - f.Centre.Y};
    f.Module = (std::hypot(f.Right.X, f.Right.Y) + std::hypot(f.Down.X, f.Down.Y)) / 2;
    return f;
}

std::optional<TPointF> FindAlignmentPattern(const TBinaryImage& image, const TLocalFrame& f, float radius) {
    if (!(f.Module > 0.5f) || !(f.Module < static_cast<float>(std::max(image.Width, image.Height))) ||
        !std::isfinite(f.Centre.X) || !std::isfinite(f.Centre.Y)) {
        return std::nullopt;
    }
    const float reach = radius * f.Module + 2;
    // Clamped as floats first: a wild prediction must not overflow the conversion.
    const auto within = [](float v, int32_t limit) {
        return static_cast<int32_t>(std::clamp(v, 0.0f, static_cast<float>(limit)));
    };
    const int32_t left = within(f.Centre.X - reach, image.Width);
    const int32_t right = within(f.Centre.X + reach + 1, image.Width);
    const int32_t top = within(f.Centre.Y - reach, image.Height);
    const int32_t bottom = within(f.Centre.Y + reach + 1, image.Height);
    if (left >= right || top >= bottom) {
        return std::nullopt;
    }
    const int32_t middle = std::clamp(within(f.Centre.Y, image.Height), top, bottom - 1);
    std::optional<TPointF> best;
    float bestDistance = 0;
    // Rows outward from the prediction, so that the search ends once a row is
    // further away than the best pattern found.
    for (int32_t step = 0;; ++step) {
        const int32_t row = middle + ((step & 1) != 0 ? -(step + 1) / 2 : step / 2);
        if (middle - (step + 1) / 2 < top && middle + step / 2 >= bottom) {
            break;
        }
        if (row < top || row >= bottom) {
            continue;
        }
        const float rowDistance = std::abs(static_cast<float>(row) + 0.5f - f.Centre.Y);
        if (best && rowDistance > bestDistance + f.Module) {
            break;
        }
        const uint8_t* pixels = image.Dark.data() + static_cast<size_t>(row) * static_cast<size_t>(image.Width);
        // Runs along the row: the current one and the two before it. The
        // first run of the window may be cut off, so it never counts as light.
        bool dark = pixels[left] != 0;
        int32_t current = 1, previous = 0, beforePrevious = 0;
        bool previousWhole = false, beforeWhole = false;
        for (int32_t x = left + 1; x < right; ++x) {
            const bool d = pixels[x] != 0;
            if (d == dark) {
                ++current;
                continue;
            }
            // A light run just ended in dark: is it the end of light-dark-light?
            if (d && beforeWhole && OneOneOne(beforePrevious, previous, current, f.Module)) {
                const float centreX = static_cast<float>(x - current) - static_cast<float>(previous) / 2;
                if (const auto found = Refine(image, centreX, row, f)) {
                    const float distance = std::hypot(found->X - f.Centre.X, found->Y - f.Centre.Y);
                    if (!best || distance < bestDistance) {
                        best = found;
                        bestDistance = distance;
                    }
                }
            }
            beforePrevious = previous;
            beforeWhole = previousWhole;
            previous = current;
            previousWhole = x - current > left; // the window's first run may be cut off
            current = 1;
            dark = d;
        }
    }
    return best;
}

} // namespace Varno::Common::QRDecoder::Sampling
