#pragma once
// What three finder patterns say about their symbol before any module is
// read: its likely version, and the parallelogram the finders span.

#include <cstdint>
#include <vector>

#include "decoder/DecoderTypes.h"
#include "decoder/sample/Sample.h"

namespace Varno::Common::QRDecoder::Sampling {

// Modules per side of a version: 17 + 4 * version.
constexpr int32_t SideOf(int32_t version) noexcept { return 17 + 4 * version; }

// The version whose side best fits the distances between the finder centres
// (which sit 7 modules less than the side apart) in units of the patterns'
// module sizes; 0 when the triple cannot be a symbol (no size, or further
// than 40 versions allow).
int32_t EstimateVersion(const TFinderTriple& triple) noexcept;

// The transform of a symbol with that many modules a side whose finder
// centres (grid (3.5, 3.5), (side - 3.5, 3.5), (3.5, side - 3.5)) sit on the
// triple's, the fourth corner closing the parallelogram.
TPerspectiveTransform FinderParallelogram(const TFinderTriple& triple, int32_t side);

// Where the grid point (x, y) of a symbol of that side should be when the
// finders' module sizes are read as perspective: a pattern seen smaller is
// further away. A projective map divides by a w that is affine over the grid
// and makes w times the picture point affine too; module lengths go as
// w^(-3/2), so the three sizes give w at the finders, and w times their
// centres give the rest. Only a prediction (the sizes are measured to a few
// per cent): equal sizes give the parallelogram.
TPointF PerspectivePrediction(const TFinderTriple& triple, int32_t side, float x, float y);

// The transform whose fourth corner (grid (side - 3.5, side - 3.5), where a
// fourth finder would sit) is where PerspectivePrediction puts it: for a
// symbol with no alignment pattern to go by (version 1, or one not found)
// seen at a slant, where the parallelogram puts that corner modules off.
TPerspectiveTransform FinderPerspective(const TFinderTriple& triple, int32_t side);

// The same, with the bottom-right alignment centre (grid (side - 6.5,
// side - 6.5)) at the picture point given: the perspective the four say.
TPerspectiveTransform FinderAndAlignment(const TFinderTriple& triple, int32_t side, TPointF alignment);

// The row and column numbers of a version's alignment pattern centres,
// ascending (empty for version 1).
std::vector<int32_t> AlignmentCentres(int32_t version);

} // namespace Varno::Common::QRDecoder::Sampling
