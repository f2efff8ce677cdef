#include "encoder/FunctionPatterns.h"

#include <cstdlib>

#include "encoder/VersionTable.h"

namespace Varno::Common::QRCode::Fast {
namespace {

constexpr uint32_t FormatGenerator = 0x537; // x^10 + x^8 + x^5 + x^4 + x^2 + x + 1
constexpr uint32_t FormatXorMask = 0x5412;
constexpr uint32_t VersionGenerator = 0x1F25; // x^12 + x^11 + x^10 + x^9 + x^8 + x^5 + x^2 + 1

// The remainder of data(x) * x^degree divided by the generator of that degree.
uint32_t BchRemainder(uint32_t data, uint32_t generator, int32_t degree) noexcept {
    uint32_t r = data << degree;
    for (int32_t bit = 31; bit >= degree; --bit)
        if (((r >> bit) & 1) != 0) r ^= generator << (bit - degree);
    return r;
}

void Put(TFunctionPatterns& p, int32_t x, int32_t y, bool dark) noexcept {
    const uint64_t bit = uint64_t{1} << (x & 63);
    p.Reserved.Line[y][x >> 6] |= bit;
    if (dark)
        p.Dark.Line[y][x >> 6] |= bit;
    else
        p.Dark.Line[y][x >> 6] &= ~bit;
}

// Distance of (dx, dy) from the centre in rings: 0 the centre, 1 the ring around it, ...
int32_t Ring(int32_t dx, int32_t dy) noexcept {
    const int32_t ax = std::abs(dx), ay = std::abs(dy);
    return ax > ay ? ax : ay;
}

// A finder pattern centred on (cx, cy) together with its light separator:
// the nine rings around the centre that lie inside the symbol, dark at rings 0, 1 and 3.
void LayFinder(TFunctionPatterns& p, int32_t cx, int32_t cy, int32_t side) noexcept {
    for (int32_t y = cy - 4; y <= cy + 4; ++y)
        for (int32_t x = cx - 4; x <= cx + 4; ++x) {
            if (x < 0 || y < 0 || x >= side || y >= side) continue;
            const int32_t ring = Ring(x - cx, y - cy);
            Put(p, x, y, ring != 2 && ring != 4);
        }
}

// An alignment pattern centred on (cx, cy): dark at rings 0 and 2.
void LayAlignment(TFunctionPatterns& p, int32_t cx, int32_t cy) noexcept {
    for (int32_t y = cy - 2; y <= cy + 2; ++y)
        for (int32_t x = cx - 2; x <= cx + 2; ++x) Put(p, x, y, Ring(x - cx, y - cy) != 1);
}

// Whether the 5 x 5 square around (cx, cy) meets one of the 8 x 8 finder corners.
bool MeetsAFinder(int32_t cx, int32_t cy, int32_t side) noexcept {
    const bool left = cx - 2 <= 7, right = cx + 2 >= side - 8;
    const bool top = cy - 2 <= 7, bottom = cy + 2 >= side - 8;
    return (top && (left || right)) || (bottom && left);
}

} // namespace

int32_t FormatX(int32_t i, int32_t copy, int32_t side) noexcept {
    if (copy == 0) return i <= 7 ? 8 : i == 8 ? 7 : 14 - i; // down column 8, then left along row 8 past column 6
    return i < 8 ? side - 1 - i : 8;                        // row 8 from the right edge, then column 8 at the bottom
}

int32_t FormatY(int32_t i, int32_t copy, int32_t side) noexcept {
    if (copy == 0) return i <= 5 ? i : i <= 7 ? i + 1 : 8; // rows 0 .. 5, 7, 8: row 6 is timing
    return i < 8 ? 8 : side - 15 + i;
}

uint32_t ComputeFormatWord(int32_t levelBits, int32_t mask) noexcept {
    const uint32_t data = (static_cast<uint32_t>(levelBits) << 3) | static_cast<uint32_t>(mask);
    return ((((data & 0x1F) << 10) | BchRemainder(data, FormatGenerator, 10)) ^ FormatXorMask) & 0x7FFF;
}

uint32_t ComputeVersionWord(int32_t version) noexcept {
    const uint32_t data = static_cast<uint32_t>(version);
    return ((data & 0x3F) << 12) | BchRemainder(data, VersionGenerator, 12);
}

bool MaskInverts(int32_t mask, int32_t x, int32_t y) noexcept {
    const int32_t i = y, j = x; // row, column
    switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    case 7: return ((i * j) % 3 + (i + j) % 2) % 2 == 0;
    default: return false;
    }
}

void LayFunctionPatterns(int32_t version, TFunctionPatterns& out) noexcept {
    const int32_t side = 17 + 4 * version;
    out.Dark.ClearLines(GridLines);
    out.Reserved.ClearLines(GridLines);

    LayFinder(out, 3, 3, side);
    LayFinder(out, side - 4, 3, side);
    LayFinder(out, 3, side - 4, side);

    // Timing first: where an alignment pattern crosses row or column 6 its own cells stand.
    for (int32_t i = 8; i <= side - 9; ++i) {
        Put(out, i, 6, i % 2 == 0);
        Put(out, 6, i, i % 2 == 0);
    }

    const int32_t* centres = Detail::AlignmentCentreTable[version - 1];
    for (int32_t a = 0; a < 7 && centres[a] >= 0; ++a)
        for (int32_t b = 0; b < 7 && centres[b] >= 0; ++b)
            if (!MeetsAFinder(centres[b], centres[a], side)) LayAlignment(out, centres[b], centres[a]);

    Put(out, 8, side - 8, true); // the dark module

    for (int32_t i = 0; i < 15; ++i)
        for (int32_t c = 0; c < 2; ++c) Put(out, FormatX(i, c, side), FormatY(i, c, side), false);

    if (version >= 7) {
        const uint32_t word = ComputeVersionWord(version);
        for (int32_t i = 0; i < 6; ++i)
            for (int32_t j = 0; j < 3; ++j) {
                const bool dark = ((word >> (3 * i + j)) & 1) != 0;
                Put(out, i, side - 11 + j, dark);
                Put(out, side - 11 + j, i, dark);
            }
    }
}

} // namespace Varno::Common::QRCode::Fast
