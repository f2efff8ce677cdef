/*
 * Recovers format and version information from possibly damaged modules by comparing the bits read
 * with every valid word and taking the one that differs in the fewest bits. The tables of valid
 * words come from the encoder's own functions and are built once, on first use. Grid readers
 * collect both copies of each field from the symbol and put the better match first.
 */
#include "decoder/grid/BchWords.h"

#include <bit>

#include "encoder/FunctionPatterns.h"
#include "encoder/SymbolOptions.h"

namespace Varno::Common::QRDecoder {
namespace {

using QRCode::Fast::ComputeFormatWord;
using QRCode::Fast::ComputeVersionWord;

struct TFormatWords {
    uint32_t Word[32]; // [level bits << 3 | mask], with the format mask applied
    TFormatWords() noexcept {
        for (int32_t i = 0; i < 32; ++i) Word[i] = ComputeFormatWord(i >> 3, i & 7);
    }
};

// Entries below 7 are not filled, so loops over the table must start at 7.
struct TVersionWords {
    uint32_t Word[41]; // [version], from 7 on
    TVersionWords() noexcept {
        for (int32_t v = 7; v <= 40; ++v) Word[v] = ComputeVersionWord(v);
    }
};

const TFormatWords& FormatWords() noexcept {
    static const TFormatWords words;
    return words;
}

const TVersionWords& VersionWords() noexcept {
    static const TVersionWords words;
    return words;
}

// Starts one error past the limit, so only a word within MaxBchErrors can replace it; Version 0
// means none did.
struct TNearest {
    int32_t Version = 0;
    int32_t Errors = Grid::MaxBchErrors + 1;
};

TNearest NearestVersion(uint32_t bits) noexcept {
    TNearest best;
    for (int32_t v = 7; v <= 40; ++v) {
        const int32_t d = std::popcount((bits ^ VersionWords().Word[v]) & 0x3FFFF);
        // The strict comparison keeps the lowest version on a tie.
        if (d < best.Errors) best = {v, d};
    }
    if (best.Errors > Grid::MaxBchErrors) best = {};
    return best;
}

} // namespace

namespace Grid {

TFormatReading NearestFormat(uint32_t bits) noexcept {
    TFormatReading best;
    int32_t bestIndex = -1;
    for (int32_t i = 0; i < 32; ++i) {
        const int32_t d = std::popcount((bits ^ FormatWords().Word[i]) & 0x7FFF);
        if (d < best.Errors) {
            best.Errors = d;
            bestIndex = i;
        }
    }
    if (bestIndex < 0) return {};
    // The index splits as it was built: 13 is level bits 1 and mask 5. The level bits are the
    // format's own code, hence the conversion instead of a plain cast.
    best.Level = static_cast<TLevel>(QRCode::LevelOfFormatBits(bestIndex >> 3));
    best.Mask = bestIndex & 7;
    return best;
}

void ReadFormatCopies(const TModuleGrid& grid, TFormatReading (&copies)[2]) noexcept {
    for (int32_t c = 0; c < 2; ++c) {
        uint32_t bits = 0;
        for (int32_t i = 0; i < 15; ++i)
            if (grid.At(QRCode::Fast::FormatX(i, c, grid.Side), QRCode::Fast::FormatY(i, c, grid.Side)))
                bits |= uint32_t{1} << i;
        copies[c] = NearestFormat(bits);
    }
    // On equal errors copy 0 stays first.
    if (copies[1].Errors < copies[0].Errors) {
        const TFormatReading first = copies[1];
        copies[1] = copies[0];
        copies[0] = first;
    }
}

// Needs a side of at least 11, or the coordinates turn negative. With side 45, i = 2 and j = 1
// give bit 7, read at (2, 35) and (35, 2).
TVersionReading ReadVersionBlocks(const TModuleGrid& grid) noexcept {
    // Bit 3i + j lies at (i, side - 11 + j) below-left and at (side - 11 + j, i) top-right.
    uint32_t bits[2] = {0, 0};
    for (int32_t i = 0; i < 6; ++i)
        for (int32_t j = 0; j < 3; ++j) {
            const uint32_t bit = uint32_t{1} << (3 * i + j);
            if (grid.At(i, grid.Side - 11 + j)) bits[0] |= bit;
            if (grid.At(grid.Side - 11 + j, i)) bits[1] |= bit;
        }
    TNearest a = NearestVersion(bits[0]), b = NearestVersion(bits[1]);
    // An unreadable block carries the highest error count, so it never goes ahead of one that was
    // read.
    if (b.Errors < a.Errors) {
        const TNearest t = a;
        a = b;
        b = t;
    }
    return {a.Version, b.Version};
}

} // namespace Grid

int32_t DecodeVersionBits(uint32_t bits) noexcept { return NearestVersion(bits).Version; }

// On failure level and mask keep the caller's values.
bool DecodeFormatBits(uint32_t bits, TLevel& level, int32_t& mask) noexcept {
    const Grid::TFormatReading r = Grid::NearestFormat(bits);
    if (!r.Read()) return false;
    level = r.Level;
    mask = r.Mask;
    return true;
}

} // namespace Varno::Common::QRDecoder
