#pragma once
// Finder centres to a fraction of a pixel: a symbol without alignment
// pattern is sampled through its finders alone, and an error of a fifth of a
// module at the centres grows to most of a module at the far edge.

#include "decoder/DecoderTypes.h"

namespace Varno::Common::QRDecoder::Sampling {

// Each pattern's centre moved to the centroid of the dark pixels within two
// modules of it (along the triple's sides): exactly the 3 x 3 dark middle
// while the given centre is within half a module of the true one, since the
// light ring around the middle fills the rest of that square. A pattern
// whose square holds too few or too many dark pixels keeps its centre.
TFinderTriple RefineFinders(const TBinaryImage& image, const TFinderTriple& triple);

} // namespace Varno::Common::QRDecoder::Sampling
