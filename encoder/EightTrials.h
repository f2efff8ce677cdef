#pragma once
// The mask penalties of all eight trials of one placed stream at
// once: each line word becomes a vector of eight words, lane m for mask m,
// so every rule runs once for all eight trials instead of once per trial.
// Two variants, chosen at run time: 512-bit vectors where the processor has
// their population count (x86-64 AVX-512 VPOPCNTDQ), else pairs of 256-bit
// vectors (AVX2, the count from a nibble table). On a processor with neither,
// and in Windows builds, the trials run one after another.

#include <cstdint>
#include <utility>
#include <vector>

#include "encoder/BitGrid.h"
#include "encoder/SymbolLayout.h"

namespace Varno::Common::QRCode::Fast {

// rowBase, columnBase: the layout's trial bases of the level
// (TSymbolLayout::BaseLanes). data: the stream placed unmasked, row by row;
// dataT: its transpose. penalties[m]: the whole penalty of the symbol with mask m.
using TEightTrialPenalties = void (*)(const TSymbolLayout& layout, const uint64_t* rowBase, const uint64_t* columnBase,
                                      const TBitGrid& data, const TBitGrid& dataT, int32_t penalties[8]) noexcept;

// The variant this processor runs, or nullptr when it has none.
TEightTrialPenalties EightTrialPenalties() noexcept;

// Every variant this processor can run, for tests that check each against the plain rules.
std::vector<std::pair<const char*, TEightTrialPenalties>> EightTrialPenaltiesVariants();

} // namespace Varno::Common::QRCode::Fast
