#pragma once
// What the locate tests compare: patterns and triples found in a picture
// against the finder patterns the picture was drawn with.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DecoderPictures.h"
#include "decoder/locate/Locate.h"

namespace Testing {

inline double Gap(const Varno::Common::QRDecoder::TPointF& a, const Varno::Common::QRDecoder::TPointF& b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

// Whether the pattern lies within tolerance modules of the true centre and
// its module size within sizeTolerance (a share) of the true one.
inline ::testing::AssertionResult PatternIs(const Varno::Common::QRDecoder::TFinderPattern& found,
                                            const Varno::Common::QRDecoder::TFinderPattern& truth, double tolerance,
                                            double sizeTolerance) {
    const double module = truth.ModuleSize, gap = Gap(found.Centre, truth.Centre);
    if (gap > tolerance * module || std::abs(found.ModuleSize - module) > sizeTolerance * module)
        return ::testing::AssertionFailure()
               << "pattern at (" << found.Centre.X << ", " << found.Centre.Y << ") module " << found.ModuleSize
               << ", true (" << truth.Centre.X << ", " << truth.Centre.Y << ") module " << module << ": "
               << gap / module << " modules off";
    return ::testing::AssertionSuccess();
}

// Whether the triple names the true finders: TopLeft at the top-left one,
// TopRight and BottomLeft at theirs, swapped when the symbol is seen mirrored.
inline ::testing::AssertionResult TripleIs(const Varno::Common::QRDecoder::TFinderTriple& found,
                                           const Varno::Common::QRDecoder::TFinderTriple& truth, bool mirrored,
                                           double tolerance, double sizeTolerance) {
    const auto& right = mirrored ? truth.BottomLeft : truth.TopRight;
    const auto& below = mirrored ? truth.TopRight : truth.BottomLeft;
    if (auto r = PatternIs(found.TopLeft, truth.TopLeft, tolerance, sizeTolerance); !r) return r << " (TopLeft)";
    if (auto r = PatternIs(found.TopRight, right, tolerance, sizeTolerance); !r) return r << " (TopRight)";
    if (auto r = PatternIs(found.BottomLeft, below, tolerance, sizeTolerance); !r) return r << " (BottomLeft)";
    return ::testing::AssertionSuccess();
}

// The whole road of this folder: threshold, patterns, triples.
struct TLocated {
    std::vector<Varno::Common::QRDecoder::TFinderPattern> Patterns;
    std::vector<Varno::Common::QRDecoder::TFinderTriple> Triples;
};
inline TLocated Locate(const TGreyPicture& picture, bool lightOnDark = false) {
    TLocated located;
    located.Patterns =
        Varno::Common::QRDecoder::FindFinderPatterns(Varno::Common::QRDecoder::Binarise(picture.View(), lightOnDark));
    located.Triples = Varno::Common::QRDecoder::GroupFinderPatterns(located.Patterns);
    return located;
}

} // namespace Testing
