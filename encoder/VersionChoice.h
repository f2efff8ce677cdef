#pragma once
// Version choice: the smallest symbol version whose data codewords hold a
// segment with its header at a level.

#include <cstdint>

#include "encoder/Mode.h"
#include "encoder/Segment.h"

namespace Varno::Common::QRCode::Fast {

// Two passes, since the count field's width depends on the version it helps
// to choose. Raises EQRCodeError, with the segment's size and the most that
// fits, when version 40 does not hold it.
int32_t ChooseVersion(const TSegment& segment, int32_t levelOrdinal);

// The most characters (or bytes) of the mode that version 40 holds at the level.
int64_t LargestCount(TMode mode, int32_t levelOrdinal) noexcept;

} // namespace Varno::Common::QRCode::Fast
