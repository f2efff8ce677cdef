#pragma once
// Optimal segments: the text as a sequence of numeric, alphanumeric, byte
// and Kanji segments with the fewest bits, for one version group (the count
// fields are 1-9, 10-26 and 27-40 wide). A dynamic programme over the
// characters and the state of the open segment (its mode, its length modulo
// the mode's group of 3 or 2 characters, whether the ECI header is paid)
// with the exact bit costs of ISO/IEC 18004 7.4, so that no segmentation of
// the text is shorter.

#include <cstdint>
#include <string_view>
#include <vector>

#include "encoder/CodewordWriter.h"
#include "encoder/Mode.h"
#include "encoder/QRCodeEncoding.h"

namespace Varno::Common::QRCode::Fast {

// One character as each mode would carry it.
struct TPlanChar {
    int8_t Digit = -1;        // 0 .. 9, or -1
    int8_t Alphanumeric = -1; // 0 .. 44, or -1
    int16_t Kanji = -1;       // 13-bit value, or -1
    uint8_t ByteCount = 0;    // bytes in byte mode, 0 when byte mode cannot carry it
    uint8_t Bytes[4]{};
};

// The text made ready for planning under an input encoding: the characters
// the encoding keeps (as the single segment would), in order, with the BOM of
// UTF-8 as a first character that only byte mode carries.
struct TPlanText {
    std::vector<TPlanChar> Chars;
    bool Eci = false; // byte data is UTF-8 behind an ECI header (assignment 26)
};

// Encoding qrAuto reads as ISO-8859-1 when every character is at most U+00FF
// and as UTF-8 with BOM otherwise (and for the empty text), as the single
// segment's choice does; eci replaces the BOM of UTF-8 by the ECI header.
// Numeric and alphanumeric encodings keep their characters and plan numeric
// (and alphanumeric) segments only; encodings beyond qrUTF8BOM keep nothing.
// Kanji segments are planned only with the ECI header (UTF-8 byte data
// without it would have only the BOM to tell it from Kanji's Shift JIS), and
// UTF-8 with a BOM stays one byte segment (readers misread the BOM's text
// once other segments follow it).
TPlanText MakePlanText(std::u16string_view text, TQRCodeEncoding encoding, bool eci);

struct TPlannedSegment {
    TMode Mode = qmByte; // qmNumeric, qmAlphanumeric, qmByte or qmKanji
    int32_t First = 0;   // index of its first character in TPlanText::Chars
    int32_t Length = 0;  // characters
    int64_t Count = 0;   // the count field: characters, or bytes in byte mode
};

struct TSegmentPlan {
    std::vector<TPlannedSegment> Segments;
    bool Eci = false;       // an ECI header comes first
    int64_t Bits = 0;       // the whole bit stream without terminator; kNoFit when a count field overflows
    int64_t SearchBits = 0; // what the search reckoned it costs (Bits, unless a count overflows)
};

constexpr int64_t kNoFit = INT64_MAX / 4;

// group 0: versions 1-9, 1: 10-26, 2: 27-40.
TSegmentPlan OptimalPlan(const TPlanText& text, int32_t group);

// The bits of a sequence of segments (with the ECI header when eci), as the
// writer writes them for a version of the group; kNoFit when a count
// overflows its field.
int64_t SegmentBits(const std::vector<TPlannedSegment>& segments, bool eci, int32_t group);

// The segments (and ECI header) for the version, most significant bit first.
void WritePlan(const TPlanText& text, const TSegmentPlan& plan, int32_t version, TCodewordWriter& w);

} // namespace Varno::Common::QRCode::Fast
