/*
 * Scores a symbol held as bit grids, by the single rule or as a whole, over the templates of
 * BitGridPenaltyLines.h. The single-rule functions pick the words per line from the side and run
 * to the end, with no early stop. The row, column and whole-mask functions stop at stopAt and
 * choose at run time between the POPCNT build and plain word operations; both give the same
 * scores.
 */
#include "encoder/BitGridPenalty.h"

#include "encoder/BitGridPenaltyLines.h"

namespace Varno::Common::QRCode::Fast {

#if defined(TESSERA_POPCNT_VARIANT)
// Defined in BitGridPenaltyPopcnt.cpp and declared in no header, so a signature changed there must
// be changed here too.
int32_t GridMaskPenaltyPopcnt(const TBitGrid& rows, const TBitGrid& columns, int32_t side, int32_t stopAt) noexcept;
int32_t GridRowsPenaltyPopcnt(const TBitGrid& rows, int32_t side, int32_t stopAt, int32_t& dark) noexcept;
int32_t GridColumnsPenaltyPopcnt(const TBitGrid& columns, int32_t side, int32_t stopAt) noexcept;

namespace {
// x86: the POPCNT variant when the processor has the instruction.
bool HasPopcnt() noexcept {
    // A function-local static, so the processor is asked once and later calls only read the
    // answer.
    static const bool has = __builtin_cpu_supports("popcnt");
    return has;
}
} // namespace
#endif

int32_t GridRunPenalty(const TBitGrid& lines, int32_t side) noexcept {
    // Side 64 still fits one word, 65 takes two and 129 or more takes three.
    switch (WordsForSide(side)) {
    case 1: return Runs<1, THardwarePopcount>(lines, side);
    case 2: return Runs<2, THardwarePopcount>(lines, side);
    default: return Runs<3, THardwarePopcount>(lines, side);
    }
}

int32_t GridFinderLikePenalty(const TBitGrid& lines, int32_t side) noexcept {
    switch (WordsForSide(side)) {
    case 1: return Finders<1, THardwarePopcount>(lines, side);
    case 2: return Finders<2, THardwarePopcount>(lines, side);
    default: return Finders<3, THardwarePopcount>(lines, side);
    }
}

int32_t GridBlockPenalty(const TBitGrid& rows, int32_t side) noexcept {
    switch (WordsForSide(side)) {
    case 1: return Blocks<1, THardwarePopcount>(rows, side);
    case 2: return Blocks<2, THardwarePopcount>(rows, side);
    default: return Blocks<3, THardwarePopcount>(rows, side);
    }
}

int32_t GridBalancePenalty(const TBitGrid& rows, int32_t side) noexcept {
    int32_t dark = 0;
    const int32_t words = WordsForSide(side);
    // Whole words are counted without a mask, so a stray bit beyond side would count as dark.
    for (int32_t y = 0; y < side; ++y)
        for (int32_t j = 0; j < words; ++j) dark += std::popcount(rows.Line[y][j]);
    return BalanceOf(dark, side);
}

int32_t BalanceFromDark(int32_t dark, int32_t side) noexcept { return BalanceOf(dark, side); }

// After an early stop dark covers only the rows read so far; it is complete whenever the result is
// below stopAt.
int32_t GridRowsPenalty(const TBitGrid& rows, int32_t side, int32_t stopAt, int32_t& dark) noexcept {
#if defined(TESSERA_POPCNT_VARIANT)
    if (HasPopcnt()) return GridRowsPenaltyPopcnt(rows, side, stopAt, dark);
#endif
    return RowsPenalty<TSoftwarePopcount>(TGridLines{rows}, side, stopAt, dark);
}

// stopAt is compared with the column sum alone, so pass what the rows left over: with a limit of
// 500 and rows at 320, pass 180.
int32_t GridColumnsPenalty(const TBitGrid& columns, int32_t side, int32_t stopAt) noexcept {
#if defined(TESSERA_POPCNT_VARIANT)
    if (HasPopcnt()) return GridColumnsPenaltyPopcnt(columns, side, stopAt);
#endif
    return ColumnsPenalty<TSoftwarePopcount>(TGridLines{columns}, side, stopAt);
}

int32_t GridMaskPenaltyPortable(const TBitGrid& rows, const TBitGrid& columns, int32_t side, int32_t stopAt) noexcept {
    return WholePenalty<TSoftwarePopcount>(rows, columns, side, stopAt);
}

std::vector<std::pair<const char*, TGridMaskPenalty>> GridMaskPenaltyVariants() {
    std::vector<std::pair<const char*, TGridMaskPenalty>> variants{{"portable", &GridMaskPenaltyPortable}};
#if defined(TESSERA_POPCNT_VARIANT)
    // Listed only after the check, since calling it on a processor without POPCNT would fault.
    if (HasPopcnt()) variants.emplace_back("popcnt", &GridMaskPenaltyPopcnt);
#endif
    return variants;
}

int32_t GridMaskPenalty(const TBitGrid& rows, const TBitGrid& columns, int32_t side, int32_t stopAt) noexcept {
#if defined(TESSERA_POPCNT_VARIANT)
    if (HasPopcnt()) return GridMaskPenaltyPopcnt(rows, columns, side, stopAt);
#endif
    return WholePenalty<TSoftwarePopcount>(rows, columns, side, stopAt);
}

} // namespace Varno::Common::QRCode::Fast
