#pragma once
// Opt-in choices for a symbol beyond the system's own (level L, the smallest
// version, the lowest-penalty mask, one segment in the mode the encoding
// names), and what a finished symbol turned out to be. A default
// TSymbolOptions encodes exactly as the system always has, bit for bit.

#include <cstdint>

namespace Varno::Common::QRCode {

// Error-correction levels by ordinal: the order of a version's block sets.
constexpr int32_t kLevelL = 0;
constexpr int32_t kLevelM = 1;
constexpr int32_t kLevelQ = 2;
constexpr int32_t kLevelH = 3;

struct TSymbolOptions {
    int32_t Level = kLevelL;      // kLevelL .. kLevelH
    bool BoostLevel = false;      // the highest level that still holds the data in the version chosen
    int32_t MinVersion = 1;       // 1 .. 40: a text that needs more uses more
    int32_t FixedVersion = 0;     // 0: the smallest that holds the data; 1 .. 40: that version or EQRCodeError
    int32_t Mask = -1;            // -1: lowest penalty; 0 .. 7: that mask
    bool OptimalSegments = false; // the shortest sequence of numeric, alphanumeric, byte and Kanji segments
    bool Eci = false;             // UTF-8 byte data behind an ECI header (assignment 26) instead of the BOM

    bool operator==(const TSymbolOptions&) const = default;
};

// Bits of TSymbolInfo::Modes.
constexpr int32_t kModeBitNumeric = 1;
constexpr int32_t kModeBitAlphanumeric = 2;
constexpr int32_t kModeBitByte = 4;
constexpr int32_t kModeBitKanji = 8;
constexpr int32_t kModeBitEci = 16;

struct TSymbolInfo {
    int32_t Version = 0; // 0: no symbol (an empty grid)
    int32_t Level = kLevelL;
    int32_t Mask = 0;
    int32_t Modes = 0;    // kModeBit* of the segments written
    int32_t Segments = 0; // data segments (an ECI header is none)
};

// The level's two bits in the format information (ISO/IEC 18004 Table 12): L 01, M 00, Q 11, H 10.
constexpr int32_t LevelFormatBits(int32_t level) noexcept {
    return level == kLevelL ? 1 : level == kLevelM ? 0 : level == kLevelQ ? 3 : 2;
}
constexpr int32_t LevelOfFormatBits(int32_t bits) noexcept {
    return bits == 1 ? kLevelL : bits == 0 ? kLevelM : bits == 3 ? kLevelQ : kLevelH;
}
constexpr char LevelLetter(int32_t level) noexcept { return "LMQH"[level & 3]; }

} // namespace Varno::Common::QRCode
