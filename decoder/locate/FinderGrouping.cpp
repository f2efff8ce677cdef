// Triples of finder patterns. In a symbol the three patterns sit at the
// corners of a right isosceles triangle, the right angle at the top-left one,
// 14 (version 1) to 170 (version 40) modules apart along the legs, with one
// module size. Each pattern only pairs with the patterns at a plausible
// distance for its module size, so the work stays bounded with many
// patterns; a leg that runs through another pattern of the same size most
// likely joins two symbols side by side (though the data of a symbol may
// look like a finder on it, so such a triple only ranks last), and a leg askew to the
// sides of the patterns at its ends (the diagonal of a sheet of symbols in
// rows) is none of a symbol's. The triples are ranked by how far they are
// from the ideal shape, with legs a whole version long.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "decoder/locate/Locate.h"

namespace Varno::Common::QRDecoder {

namespace {

constexpr size_t kMaxPatterns = 160;    // the most often seen ones, when a picture shows more
constexpr size_t kMaxPartners = 64;     // the nearest ones a pattern pairs with, when more are in reach
constexpr float kMaxModuleRatio = 1.7f; // between the patterns of one symbol, under perspective
constexpr float kMinLeg = 10;           // leg lengths in modules, with slack for perspective
constexpr float kMaxLeg = 240;
constexpr float kMaxLegRatio = 1.45f;      // the longer leg over the shorter, in pixels
constexpr float kMaxModuleLegRatio = 1.3f; // and in modules at their ends (a side view stretches one)
constexpr float kMaxCosine = 0.35f;        // of the angle at the top-left pattern: 70 to 110 degrees
constexpr float kMaxSkew = 0.35f;          // radians between a leg and the sides of the patterns at its ends
constexpr float kMinBlockerGap = 11;       // modules: finders of two symbols with a quiet zone of 2 between
constexpr float kBlockedPenalty = 1;       // more than any triple of a symbol's shape scores otherwise

float Distance(const TPointF& a, const TPointF& b) noexcept { return std::hypot(a.X - b.X, a.Y - b.Y); }

float SizeRatio(float a, float b) noexcept { return std::max(a, b) / std::min(a, b); }

bool MayPair(const TFinderPattern& a, const TFinderPattern& b) noexcept {
    if (SizeRatio(a.ModuleSize, b.ModuleSize) > kMaxModuleRatio) return false;
    const float modules = Distance(a.Centre, b.Centre) * 2 / (a.ModuleSize + b.ModuleSize);
    return modules >= kMinLeg && modules <= kMaxLeg;
}

// Whether another pattern of like size lies on the segment from a to b, at
// least a symbol's side (less a narrow quiet zone) from both ends, as the
// nearer finder of the other symbol does when a and b are in two symbols
// side by side. A false pattern in a symbol's data near the leg does not block it.
bool RunsThroughAnother(const std::vector<TFinderPattern>& patterns, size_t count, size_t a, size_t b) noexcept {
    const TPointF& p = patterns[a].Centre;
    const float vx = patterns[b].Centre.X - p.X, vy = patterns[b].Centre.Y - p.Y;
    const float length2 = vx * vx + vy * vy;
    for (size_t i = 0; i < count; ++i) {
        if (i == a || i == b || SizeRatio(patterns[i].ModuleSize, patterns[a].ModuleSize) > kMaxModuleRatio) continue;
        const float wx = patterns[i].Centre.X - p.X, wy = patterns[i].Centre.Y - p.Y;
        const float along = (wx * vx + wy * vy) / length2;
        const float margin = kMinBlockerGap * patterns[i].ModuleSize / std::sqrt(length2);
        if (along < margin || along > 1 - margin) continue;
        const float across = std::abs(wx * vy - wy * vx) / std::sqrt(length2);
        if (across < 2 * patterns[i].ModuleSize) return true;
    }
    return false;
}

// How far, in radians, a leg's direction is from the sides of a pattern at
// its end (0 .. pi / 4); 0 when the pattern's sides were not measured.
float Skew(const TFinderPattern& pattern, float legX, float legY) noexcept {
    if (pattern.Orientation < 0) return 0;
    constexpr float kQuarter = std::numbers::pi_v<float> / 2;
    float d = std::fmod(std::atan2(legY, legX) - pattern.Orientation, kQuarter);
    if (d < 0) d += kQuarter;
    return std::min(d, kQuarter - d);
}

struct TScoredTriple {
    TFinderTriple Triple;
    float Score = 0;
};

} // namespace

std::vector<TFinderTriple> GroupFinderPatterns(const std::vector<TFinderPattern>& patterns) {
    const size_t count = std::min(patterns.size(), kMaxPatterns);
    std::vector<std::vector<size_t>> partners(count);
    for (size_t a = 0; a < count; ++a)
        for (size_t b = a + 1; b < count; ++b)
            if (MayPair(patterns[a], patterns[b])) partners[a].push_back(b), partners[b].push_back(a);
    for (size_t a = 0; a < count; ++a) {
        std::vector<size_t>& near = partners[a];
        if (near.size() <= kMaxPartners) continue;
        const auto gap = [&](size_t b) { return Distance(patterns[a].Centre, patterns[b].Centre); };
        std::nth_element(near.begin(), near.begin() + kMaxPartners, near.end(),
                         [&](size_t b, size_t c) { return gap(b) < gap(c); });
        near.resize(kMaxPartners);
    }

    std::vector<TScoredTriple> scored;
    for (size_t corner = 0; corner < count; ++corner) {
        const TFinderPattern& c = patterns[corner];
        const std::vector<size_t>& near = partners[corner];
        for (size_t i = 0; i < near.size(); ++i) {
            for (size_t j = i + 1; j < near.size(); ++j) {
                const TFinderPattern& p = patterns[near[i]];
                const TFinderPattern& q = patterns[near[j]];
                if (SizeRatio(p.ModuleSize, q.ModuleSize) > kMaxModuleRatio) continue;
                const float ux = p.Centre.X - c.Centre.X, uy = p.Centre.Y - c.Centre.Y;
                const float vx = q.Centre.X - c.Centre.X, vy = q.Centre.Y - c.Centre.Y;
                const float lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
                const float legRatio = std::max(lu, lv) / std::min(lu, lv);
                // In modules at their ends the legs are equal under perspective too.
                const float mu = lu / (c.ModuleSize + p.ModuleSize), mv = lv / (c.ModuleSize + q.ModuleSize);
                const float moduleLegRatio = std::max(mu, mv) / std::min(mu, mv);
                const float cosine = (ux * vx + uy * vy) / (lu * lv);
                if (legRatio > kMaxLegRatio || moduleLegRatio > kMaxModuleLegRatio || std::abs(cosine) > kMaxCosine)
                    continue;
                const float sizeSpread = std::max({c.ModuleSize, p.ModuleSize, q.ModuleSize}) /
                                         std::min({c.ModuleSize, p.ModuleSize, q.ModuleSize});
                if (sizeSpread > kMaxModuleRatio) continue;
                const float skew = std::max({Skew(c, ux, uy), Skew(c, vx, vy), Skew(p, ux, uy), Skew(q, vx, vy)});
                if (skew > kMaxSkew) continue;
                const bool blocked = RunsThroughAnother(patterns, count, corner, near[i]) ||
                                     RunsThroughAnother(patterns, count, corner, near[j]);
                // Legs are 4 v + 10 modules for version v; the finders of neighbours
                // with like quiet zones are an odd number of modules apart.
                const float legModules = mu + mv;
                const float version = std::clamp(std::round((legModules - 10) / 4), 1.0f, 40.0f);
                const float versionMisfit = std::min(0.5f, std::abs(legModules - (4 * version + 10)) / 4);
                const float score = (blocked ? kBlockedPenalty : 0) + versionMisfit + std::log(moduleLegRatio) +
                                    std::abs(cosine) + 0.5f * std::log(sizeSpread) + skew;
                // (p - c) x (q - c) > 0 names p the top-right one (y down).
                const bool pIsRight = ux * vy - uy * vx > 0;
                scored.push_back(TScoredTriple{TFinderTriple{c, pIsRight ? p : q, pIsRight ? q : p}, score});
            }
        }
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const TScoredTriple& a, const TScoredTriple& b) { return a.Score < b.Score; });
    std::vector<TFinderTriple> triples;
    triples.reserve(scored.size());
    for (const TScoredTriple& s : scored) triples.push_back(s.Triple);
    return triples;
}

} // namespace Varno::Common::QRDecoder
