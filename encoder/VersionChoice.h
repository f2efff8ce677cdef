#pragma once
// Version choice: the smallest symbol version whose data codewords hold a
// segment with its header at a level.

#include <cstdint>

#include "encoder/Mode.h"
#include "encoder/Segment.h"
#include "encoder/SymbolOptions.h"

namespace Varno::Common::QRCode::Fast {

// Two passes, since the count field's width depends on the version it helps
// to choose. Raises EQRCodeError, with the segment's size and the most that
// fits, when version 40 does not hold it.
int32_t ChooseVersion(const TSegment& segment, int32_t levelOrdinal);

// The version and level of a stream that needs bits[g] bits in a version of
// group g (1-9, 10-26, 27-40): the options' fixed version, else the smallest
// from their minimum on that holds it at their level; with BoostLevel the
// highest level that still holds it there. Raises EQRCodeError, saying how
// many bits the text needs and how many the version holds, when none does.
struct TVersionAndLevel {
    int32_t Version;
    int32_t Level;
};
TVersionAndLevel ChooseVersionAndLevel(const int64_t bits[3], const TSymbolOptions& options);

// The highest level from level on whose data codewords at the version hold the bits.
int32_t BoostedLevel(int32_t version, int64_t bits, int32_t level) noexcept;

// The most characters (or bytes) of the mode that version 40 holds at the level.
int64_t LargestCount(TMode mode, int32_t levelOrdinal) noexcept;

} // namespace Varno::Common::QRCode::Fast
