/*
 * Walks the data codewords as a bit stream, from one 4-bit indicator to the next, and fills a
 * symbol's segments and joined bytes. ParseSegments reads the character count, then hands over to
 * the reader for that mode, which appends the decoded bytes to the segment. TBitReader does no
 * bounds check of its own, so every read here follows a test of Remaining. The ECI in effect, the
 * FNC1 flag and whether data has begun carry over between segments, which makes their order
 * matter.
 */
#include "decoder/grid/SegmentParser.h"

#include <string>

#include "decoder/grid/BitReader.h"
#include "encoder/Mode.h"

namespace Varno::Common::QRDecoder::Grid {
namespace {

using QRCode::CountFieldWidth;
using QRCode::TMode;

// A character's index is its code value: 'A' is 10, the space 36 and ':' 44, so the order is
// fixed.
constexpr char AlphanumericCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
constexpr uint32_t LargestEci = 999999;

// Mode indicators (ISO/IEC 18004 Table 2).
enum : uint32_t {
    Terminator = 0x0,
    Numeric = 0x1,
    Alphanumeric = 0x2,
    StructuredAppend = 0x3,
    Byte = 0x4,
    Fnc1First = 0x5,
    Eci = 0x7,
    Kanji = 0x8,
    Fnc1Second = 0x9,
};

bool ReadNumeric(TBitReader& in, int32_t count, std::string& out) {
    // Eight digits take 2 * 10 + 7 = 27 bits; testing the total up front covers every Read in the
    // loop.
    const int64_t bits = 10 * (count / 3) + (count % 3 == 2 ? 7 : count % 3 == 1 ? 4 : 0);
    if (bits > in.Remaining()) return false;
    for (int32_t left = count; left > 0;) {
        const int32_t digits = left >= 3 ? 3 : left;
        const uint32_t value = in.Read(digits == 3 ? 10 : digits == 2 ? 7 : 4);
        // Ten bits reach 1023, so 1000 to 1023 name no three digits; the shorter groups have such
        // gaps too.
        if (value >= (digits == 3 ? 1000u : digits == 2 ? 100u : 10u)) return false;
        char group[3];
        // Filled from the last digit back, which keeps leading zeros: 7 in a group of three gives
        // 007.
        for (int32_t i = digits - 1, v = static_cast<int32_t>(value); i >= 0; --i, v /= 10)
            group[i] = static_cast<char>('0' + v % 10);
        out.append(group, static_cast<size_t>(digits));
        left -= digits;
    }
    return true;
}

bool ReadAlphanumeric(TBitReader& in, int32_t count, bool fnc1, std::string& out) {
    const int64_t bits = 11 * (count / 2) + 6 * (count % 2);
    if (bits > in.Remaining()) return false;
    std::string chars;
    for (int32_t left = count; left > 0; left -= 2) {
        if (left >= 2) {
            const uint32_t pair = in.Read(11);
            if (pair >= 45 * 45) return false;
            // A pair of 462 is 10 * 45 + 12 and gives AC.
            chars += AlphanumericCharacters[pair / 45];
            chars += AlphanumericCharacters[pair % 45];
        } else {
            const uint32_t value = in.Read(6);
            if (value >= 45) return false;
            chars += AlphanumericCharacters[value];
        }
    }
    if (!fnc1) {
        out += chars;
        return true;
    }
    // Under FNC1 a doubled % stands for one % and a lone % for the GS separator, so A%%B% becomes
    // A%B and a GS. This runs over the collected characters because a doubled % may straddle two
    // 11-bit pairs.
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] != '%') {
            out += chars[i];
        } else if (i + 1 < chars.size() && chars[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += '\x1D';
        }
    }
    return true;
}

bool ReadBytes(TBitReader& in, int32_t count, std::string& out) {
    if (8 * static_cast<int64_t>(count) > in.Remaining()) return false;
    out.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) out += static_cast<char>(in.Read(8));
    return true;
}

// Each 13-bit value back to its Shift JIS pair (ISO/IEC 18004 8.4.5).
bool ReadKanji(TBitReader& in, int32_t count, std::string& out) {
    if (13 * static_cast<int64_t>(count) > in.Remaining()) return false;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t value = in.Read(13);
        uint32_t code = (value / 0xC0) << 8 | (value % 0xC0);
        // 0x0D9F splits into 0x12 and 0x1F, and 0x121F + 0x8140 = 0x935F. From 0x1F00 on, the
        // larger offset skips from 0x9FFF to 0xE040.
        code += code < 0x1F00 ? 0x8140 : 0xC140;
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    }
    return true;
}

// The assignment number of an ECI designator: 0xxxxxxx, 10xxxxxx + 1 byte or 110xxxxx + 2 bytes.
bool ReadEci(TBitReader& in, int32_t& value) {
    if (in.Remaining() < 8) return false;
    const uint32_t first = in.Read(8);
    const int32_t more = (first & 0x80) == 0 ? 0 : (first & 0xC0) == 0x80 ? 1 : (first & 0xE0) == 0xC0 ? 2 : -1;
    if (more < 0 || in.Remaining() < 8 * more) return false;
    uint32_t v = first & (more == 0 ? 0x7Fu : more == 1 ? 0x3Fu : 0x1Fu);
    // The bytes 0x83 0x83 give 0x03 << 8 | 0x83 = 899.
    if (more > 0) v = v << (8 * more) | in.Read(8 * more);
    if (v > LargestEci) return false;
    value = static_cast<int32_t>(v);
    return true;
}

TMode CountMode(uint32_t indicator) noexcept {
    switch (indicator) {
    case Numeric: return QRCode::qmNumeric;
    case Alphanumeric: return QRCode::qmAlphanumeric;
    case Byte: return QRCode::qmByte;
    default: return QRCode::qmKanji;
    }
}

TSegmentMode SegmentMode(uint32_t indicator) noexcept {
    switch (indicator) {
    case Numeric: return TSegmentMode::Numeric;
    case Alphanumeric: return TSegmentMode::Alphanumeric;
    case Byte: return TSegmentMode::Byte;
    default: return TSegmentMode::Kanji;
    }
}

} // namespace

// On false the symbol may still hold the segments read before the failure, so its contents count
// only on true.
bool ParseSegments(const uint8_t* data, int32_t bytes, int32_t version, TDecodedSymbol& symbol) {
    TBitReader in(data, bytes);
    symbol.Segments.clear();
    symbol.Bytes.clear();
    symbol.Append = {};
    // Stays -1 until a designator is read; each later segment then carries the latest assignment.
    int32_t eci = -1;
    bool fnc1 = false, dataBegun = false;
    // Fewer than 4 leftover bits end the data just as a terminator does.
    while (in.Remaining() >= 4) {
        const uint32_t indicator = in.Read(4);
        TDecodedSegment segment;
        segment.Eci = eci;
        switch (indicator) {
        case Terminator: return true;
        case Numeric:
        case Alphanumeric:
        case Byte:
        case Kanji: {
            const int32_t width = CountFieldWidth(CountMode(indicator), version);
            if (in.Remaining() < width) return false;
            segment.Mode = SegmentMode(indicator);
            segment.CharacterCount = static_cast<int32_t>(in.Read(width));
            const int32_t n = segment.CharacterCount;
            const bool ok = indicator == Numeric        ? ReadNumeric(in, n, segment.Bytes)
                            : indicator == Alphanumeric ? ReadAlphanumeric(in, n, fnc1, segment.Bytes)
                            : indicator == Byte         ? ReadBytes(in, n, segment.Bytes)
                                                        : ReadKanji(in, n, segment.Bytes);
            if (!ok) return false;
            symbol.Bytes += segment.Bytes;
            dataBegun = true;
            break;
        }
        case Eci:
            if (!ReadEci(in, eci)) return false;
            segment.Mode = TSegmentMode::Eci;
            segment.Eci = eci;
            break;
        case StructuredAppend:
            // The 16 bits are index, total and parity (4 + 4 + 8). The header must precede all
            // character data and may occur once.
            if (symbol.Append.Present || dataBegun || in.Remaining() < 16) return false;
            symbol.Append.Present = true;
            symbol.Append.Index = static_cast<int32_t>(in.Read(4));
            // Stored as one less than the count, so 0 to 15 mean 1 to 16 symbols; the index counts
            // from 0 and must stay below it.
            symbol.Append.Total = static_cast<int32_t>(in.Read(4)) + 1;
            symbol.Append.Parity = static_cast<int32_t>(in.Read(8));
            if (symbol.Append.Index >= symbol.Append.Total) return false;
            segment.Mode = TSegmentMode::StructuredAppend;
            break;
        case Fnc1First:
        case Fnc1Second:
            // FNC1 changes how later alphanumeric segments read %, so it is refused once data has
            // begun, and a second one is refused too.
            if (fnc1 || dataBegun) return false;
            fnc1 = true;
            segment.Mode = indicator == Fnc1First ? TSegmentMode::Fnc1First : TSegmentMode::Fnc1Second;
            if (indicator == Fnc1Second) {
                if (in.Remaining() < 8) return false;
                segment.ApplicationIndicator = static_cast<int32_t>(in.Read(8));
            }
            break;
        default: return false;
        }
        symbol.Segments.push_back(std::move(segment));
    }
    return true;
}

} // namespace Varno::Common::QRDecoder::Grid
