/*
 * Selects at run time the routine that scores all eight mask trials at once, offering it only when
 * it is compiled in and the processor supports it.
 */
#include "encoder/fast/EightTrials.h"

namespace Varno::Common::QRCode::Fast {

#if defined(TESSERA_AVX512_TRIALS)
void EightTrialPenaltiesAvx512(const TSymbolLayout& layout, const TBitGrid& data, const TBitGrid& dataT,
                               int32_t penalties[8]) noexcept;

namespace {
// Both features are required, and the answer is kept after the first call.
bool HasAvx512Popcount() noexcept {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq");
    return has;
}
} // namespace
#endif

// A null result means there is no such routine, so callers must test it before calling.
TEightTrialPenalties EightTrialPenalties() noexcept {
#if defined(TESSERA_AVX512_TRIALS)
    if (HasAvx512Popcount()) return &EightTrialPenaltiesAvx512;
#endif
    return nullptr;
}

std::vector<std::pair<const char*, TEightTrialPenalties>> EightTrialPenaltiesVariants() {
    std::vector<std::pair<const char*, TEightTrialPenalties>> variants;
#if defined(TESSERA_AVX512_TRIALS)
    if (HasAvx512Popcount()) variants.emplace_back("avx512", &EightTrialPenaltiesAvx512);
#endif
    return variants;
}

} // namespace Varno::Common::QRCode::Fast
