// Folding: a 128-bit block A followed by D more bits is, for the checksum,
// the same as A * x^D mod P in the place of those D bits, so the blocks fold
// into a short remainder with two carry-less products per 16 bytes. The bytes
// are bit-reflected, so bit k of a 128-bit lane is the coefficient of
// x^(127-k). A 64-bit multiplier holds x^(n-1) mod P with x^d at bit 63 - d;
// its product with a lane half comes out one degree low in lane order,
// which is the missing factor x: the lane then holds the half times x^n.

#include "foundation/crc32/CRC32Fold.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TESSERA_CRC32_FOLD 1
#endif

namespace Varno::Common::CRC32 {

#if defined(TESSERA_CRC32_FOLD)

namespace {

// x^n mod P for P = x^32 + 0x04C11DB7 (the polynomial unreflected).
constexpr uint32_t PowerModP(int n) {
    uint64_t value = 1;
    for (int i = 0; i < n; ++i) {
        value <<= 1;
        if (value & 0x100000000ull) value ^= 0x104C11DB7ull;
    }
    return static_cast<uint32_t>(value);
}

// The multiplier that moves a lane half over n bits.
constexpr uint64_t Multiplier(int n) {
    const uint32_t remainder = PowerModP(n - 1);
    uint64_t multiplier = 0;
    for (int d = 0; d < 32; ++d)
        if (remainder >> d & 1) multiplier |= uint64_t{1} << (63 - d);
    return multiplier;
}

// Low qword: the lane's upper-degree half moved over distance + 64 bits; high
// qword: the lower half over distance bits.
struct TFoldConstants {
    uint64_t Low, High;
};
constexpr TFoldConstants FoldOver(int distance) { return {Multiplier(distance + 64), Multiplier(distance)}; }

constexpr TFoldConstants kFold512 = FoldOver(512);
constexpr TFoldConstants kFold128 = FoldOver(128);

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i constants, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(x, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

} // namespace

bool HasCarrylessMultiply() noexcept {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("pclmul") != 0);
    return has;
}

__attribute__((target("pclmul,sse2"))) std::size_t FoldBlocks(uint32_t crcRegister, const uint8_t* data,
                                                              std::size_t length, uint8_t folded[16]) noexcept {
    const __m128i by512 = _mm_set_epi64x(static_cast<long long>(kFold512.High), static_cast<long long>(kFold512.Low));
    const __m128i by128 = _mm_set_epi64x(static_cast<long long>(kFold128.High), static_cast<long long>(kFold128.Low));
    // The starting register counts as if it were xored into the first four bytes.
    __m128i x0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crcRegister)));
    __m128i x1 = Load(data + 16);
    __m128i x2 = Load(data + 32);
    __m128i x3 = Load(data + 48);
    std::size_t offset = 64;
    for (; length - offset >= 64; offset += 64) {
        x0 = Fold(x0, by512, Load(data + offset));
        x1 = Fold(x1, by512, Load(data + offset + 16));
        x2 = Fold(x2, by512, Load(data + offset + 32));
        x3 = Fold(x3, by512, Load(data + offset + 48));
    }
    __m128i x = Fold(Fold(Fold(x0, by128, x1), by128, x2), by128, x3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), x);
    return offset;
}

#else

bool HasCarrylessMultiply() noexcept { return false; }

std::size_t FoldBlocks(uint32_t, const uint8_t*, std::size_t, uint8_t*) noexcept { return 0; }

#endif

} // namespace Varno::Common::CRC32
