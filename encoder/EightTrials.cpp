/*
 * Picks at run time the vector kernel that scores all eight masks, asking the processor once per
 * kernel and keeping the answer in a function-local static. Without TESSERA_VECTOR_TRIALS no
 * kernel is declared or referenced, so the choice is a null pointer and the list is empty. Callers
 * must test for null before calling through the result.
 */
#include "encoder/EightTrials.h"

namespace Varno::Common::QRCode::Fast {

#if defined(TESSERA_VECTOR_TRIALS)
void EightTrialPenaltiesAvx512(const TSymbolLayout& layout, const uint64_t* rowBase, const uint64_t* columnBase,
                               const TBitGrid& data, const TBitGrid& dataT, int32_t penalties[8]) noexcept;
void EightTrialPenaltiesAvx2(const TSymbolLayout& layout, const uint64_t* rowBase, const uint64_t* columnBase,
                             const TBitGrid& data, const TBitGrid& dataT, int32_t penalties[8]) noexcept;

namespace {
bool HasAvx512Popcount() noexcept {
    // Both features are needed, because a processor can have the AVX-512 foundation without the
    // vector population count.
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq");
    return has;
}
bool HasAvx2() noexcept {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
} // namespace
#endif

TEightTrialPenalties EightTrialPenalties() noexcept {
#if defined(TESSERA_VECTOR_TRIALS)
    // The wider kernel is asked for first, so a processor that supports both gets it.
    if (HasAvx512Popcount()) return &EightTrialPenaltiesAvx512;
    if (HasAvx2()) return &EightTrialPenaltiesAvx2;
#endif
    return nullptr;
}

std::vector<std::pair<const char*, TEightTrialPenalties>> EightTrialPenaltiesVariants() {
    std::vector<std::pair<const char*, TEightTrialPenalties>> variants;
#if defined(TESSERA_VECTOR_TRIALS)
    if (HasAvx512Popcount()) variants.emplace_back("avx512", &EightTrialPenaltiesAvx512);
    if (HasAvx2()) variants.emplace_back("avx2", &EightTrialPenaltiesAvx2);
#endif
    return variants;
}

} // namespace Varno::Common::QRCode::Fast
