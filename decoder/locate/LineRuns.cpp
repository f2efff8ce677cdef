#include "decoder/locate/LineRuns.h"

namespace Varno::Common::QRDecoder::Locate {

bool InFinderProportion(const TFiveRuns& runs) noexcept {
    const int32_t total = runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
    if (total < 7) return false;
    // In twentieths of a module (total / 7): each one-module run 0.35 .. 1.65
    // modules, the centre 1.7 .. 4.3, and half a pixel more either way, which
    // small patterns need where edges fall between pixels (diagonal steps of
    // 2-pixel modules are 1 to 3 long).
    const int32_t slack = 70;
    for (const int32_t i : {0, 1, 3, 4}) {
        const int32_t deviation = 140 * runs[static_cast<size_t>(i)] - 20 * total;
        if (deviation > 13 * total + slack || deviation < -13 * total - slack) return false;
    }
    const int32_t centre = 140 * runs[2] - 60 * total;
    return centre <= 26 * total + slack && centre >= -26 * total - slack;
}

namespace {

// Counts along one side of the start: the rest of the centre run, the light
// run and the outer dark run. False as RunsAlongLine says.
bool WalkSide(const TBinaryImage& image, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t maxRun,
              int32_t (&counts)[3]) noexcept {
    const auto inside = [&] { return x >= 0 && y >= 0 && x < image.Width && y < image.Height; };
    x += dx, y += dy;
    for (int32_t run = 0; run < 3; ++run) {
        const bool dark = run != 1;
        int32_t n = 0;
        while (inside() && image.At(x, y) == dark) {
            if (++n > maxRun) return false;
            x += dx, y += dy;
        }
        counts[run] = n;
        if (!inside() && run < 2) return false;
        if (run > 0 && n == 0) return false;
    }
    return true;
}

} // namespace

bool RunsAlongLine(const TBinaryImage& image, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t maxRun,
                   TLineRuns& result) noexcept {
    if (x < 0 || y < 0 || x >= image.Width || y >= image.Height || !image.At(x, y)) return false;
    int32_t ahead[3], behind[3];
    if (!WalkSide(image, x, y, dx, dy, maxRun, ahead) || !WalkSide(image, x, y, -dx, -dy, maxRun, behind)) return false;
    result.Runs = {behind[2], behind[1], behind[0] + 1 + ahead[0], ahead[1], ahead[2]};
    if (result.Runs[2] > maxRun) return false;
    const float outerAhead = static_cast<float>(ahead[0] + ahead[1]) + static_cast<float>(ahead[2]) / 2;
    const float outerBehind = static_cast<float>(behind[0] + behind[1]) + static_cast<float>(behind[2]) / 2;
    const float centreRun = static_cast<float>(ahead[0] - behind[0]) / 2;
    result.Centre = (centreRun + (outerAhead - outerBehind) / 2) / 2;
    result.Span = outerAhead + outerBehind + 1;
    return true;
}

} // namespace Varno::Common::QRDecoder::Locate
