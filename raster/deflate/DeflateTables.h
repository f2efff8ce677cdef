#pragma once
// The constant tables of the deflate format (RFC 1951, section 3.2.5 and
// 3.2.6): length and distance codes with their extra bits, the fixed
// Huffman code lengths, and the order of the code length code lengths.

#include <bit>
#include <cstdint>

namespace Varno::Common::Deflate {

inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 258;
inline constexpr uint32_t kWindowSize = 32768;
inline constexpr int kLitLenSymbols = 286; // 0..255 literals, 256 end of block, 257..285 lengths
inline constexpr int kDistSymbols = 30;
inline constexpr int kCodeLengthSymbols = 19;
inline constexpr int kEndOfBlock = 256;
inline constexpr int kMaxCodeBits = 15;
inline constexpr int kMaxCodeLengthBits = 7;

struct TDeflateTables {
    // Indexed by length - 3 (0..255): length code 0..28 (symbol - 257), extra bits and their value.
    uint8_t LengthCode[256];
    uint8_t LengthExtraBits[256];
    uint8_t LengthExtraValue[256];
    // Indexed by code 0..29.
    uint16_t DistBase[30];
    uint8_t DistExtraBits[30];
    uint8_t LengthCodeExtraBits[29];
    // Fixed Huffman code lengths (section 3.2.6).
    uint8_t FixedLitLenLengths[288];
    uint8_t FixedDistLengths[30];
};

constexpr TDeflateTables BuildDeflateTables() noexcept {
    TDeflateTables t{};
    // Length codes 257..284 cover 3..257 in groups of four codes per extra-bit count;
    // 258 has a code of its own (285) without extra bits.
    int length = 3;
    for (int code = 0; code < 28; ++code) {
        const int extra = code < 8 ? 0 : (code - 4) / 4;
        t.LengthCodeExtraBits[code] = uint8_t(extra);
        for (int k = 0; k < (1 << extra) && length < 258; ++k, ++length) {
            t.LengthCode[length - 3] = uint8_t(code);
            t.LengthExtraBits[length - 3] = uint8_t(extra);
            t.LengthExtraValue[length - 3] = uint8_t(k);
        }
    }
    t.LengthCodeExtraBits[28] = 0;
    t.LengthCode[255] = 28;
    t.LengthExtraBits[255] = 0;
    t.LengthExtraValue[255] = 0;

    uint32_t base = 1;
    for (int code = 0; code < 30; ++code) {
        const int extra = code < 4 ? 0 : code / 2 - 1;
        t.DistBase[code] = uint16_t(base);
        t.DistExtraBits[code] = uint8_t(extra);
        base += 1u << extra;
    }

    for (int s = 0; s < 288; ++s) t.FixedLitLenLengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    for (int s = 0; s < 30; ++s) t.FixedDistLengths[s] = 5;
    return t;
}

inline constexpr TDeflateTables kTables = BuildDeflateTables();

// Distance code 0..29 of a distance 1..32768.
inline int DistCode(uint32_t distance) noexcept {
    const uint32_t d = distance - 1;
    if (d < 4) return int(d);
    // Two codes per power of two: the top bit gives the pair, the next bit the code in it.
    const int top = 31 - std::countl_zero(d);
    return 2 * top + int((d >> (top - 1)) & 1);
}

// Order in which the code length code lengths are sent (section 3.2.7).
inline constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                 11, 4,  12, 3, 13, 2, 14, 1, 15};

} // namespace Varno::Common::Deflate
