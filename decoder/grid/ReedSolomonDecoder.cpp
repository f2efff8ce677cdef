#include "decoder/grid/ReedSolomonDecoder.h"

#include <cstring>

#include "encoder/GaloisTables.h"
#include "encoder/ReedSolomonTables.h"

namespace Varno::Common::QRDecoder::Grid {
namespace {

using QRCode::Fast::QRField;

// alpha^i for i 0 .. 509, so that a sum of two logarithms needs no modulo.
struct TExpTable {
    uint8_t Exp[510];
    constexpr TExpTable() : Exp{} {
        for (int32_t i = 0; i < 510; ++i) Exp[i] = QRField.Exp[i % 255];
    }
};
constexpr TExpTable Wide;

inline uint8_t Mul(uint8_t a, uint8_t b) noexcept {
    return a == 0 || b == 0 ? 0 : Wide.Exp[QRField.Log[a] + QRField.Log[b]];
}
inline uint8_t Div(uint8_t a, uint8_t b) noexcept { // b != 0
    return a == 0 ? 0 : Wide.Exp[QRField.Log[a] + 255 - QRField.Log[b]];
}
// alpha^e for any e >= 0.
inline uint8_t Power(int32_t e) noexcept { return QRField.Exp[e % 255]; }

// S_j = r(alpha^j) for j < count, r(x) = sum of block[i] x^(n - 1 - i); true
// when all are 0. Each codeword adds c * alpha^(j e) to every S_j: the
// syndromes are independent sums, so the additions overlap in the processor.
bool Syndromes(const uint8_t* block, int32_t n, int32_t count, uint8_t* s) noexcept {
    std::memset(s, 0, static_cast<size_t>(count));
    for (int32_t i = 0; i < n; ++i) {
        if (block[i] == 0) continue;
        const int32_t e = n - 1 - i;
        for (int32_t j = 0, at = QRField.Log[block[i]]; j < count; ++j) {
            s[j] = static_cast<uint8_t>(s[j] ^ QRField.Exp[at]);
            at += e;
            if (at >= 255) at -= 255;
        }
    }
    uint8_t any = 0;
    for (int32_t j = 0; j < count; ++j) any |= s[j];
    return any == 0;
}

// The value of the polynomial p (p[0] the constant term, degree deg) at x.
uint8_t Evaluate(const uint8_t* p, int32_t deg, uint8_t x) noexcept {
    uint8_t v = 0;
    for (int32_t i = deg; i >= 0; --i) v = static_cast<uint8_t>(Mul(v, x) ^ p[i]);
    return v;
}

int32_t Degree(const uint8_t* p, int32_t maxDegree) noexcept {
    int32_t d = maxDegree;
    while (d > 0 && p[d] == 0) --d;
    return d;
}

} // namespace

int32_t CorrectBlock(uint8_t* block, int32_t n, int32_t ecCount, int32_t protection, const int32_t* erasures,
                     int32_t erasureCount) {
    constexpr int32_t cap = MaxBlockCodewords + 1;
    if (n <= 0 || n > MaxBlockCodewords || ecCount <= 0 || ecCount >= n) return -1;
    // A clean block, as most are, shows in its EC codewords: the encoder's
    // table-driven remainder of the data equals them exactly when every syndrome is 0.
    uint8_t s[cap];
    QRCode::Fast::ComputeErrorCorrection(block, n - ecCount, ecCount, s);
    if (std::memcmp(s, block + n - ecCount, static_cast<size_t>(ecCount)) == 0) return 0;
    Syndromes(block, n, ecCount, s);
    const int32_t budget = ecCount - (erasureCount > 0 && protection < ErasureReserve ? ErasureReserve : protection);
    if (erasureCount > budget) return -1;

    // The locator starts as the erasures' own: the product of (1 - X x) over
    // their locators X = alpha^(n - 1 - position).
    uint8_t lambda[cap] = {1}, b[cap] = {1}, t[cap];
    for (int32_t k = 0; k < erasureCount; ++k) {
        const uint8_t x = Power(n - 1 - erasures[k]);
        for (int32_t i = k + 1; i > 0; --i) lambda[i] = static_cast<uint8_t>(lambda[i] ^ Mul(lambda[i - 1], x));
    }
    std::memcpy(b, lambda, sizeof b);

    // Berlekamp-Massey over the syndromes the erasures leave free.
    int32_t length = erasureCount;
    for (int32_t r = erasureCount; r < ecCount; ++r) {
        uint8_t delta = 0;
        for (int32_t i = 0; i <= r; ++i) delta = static_cast<uint8_t>(delta ^ Mul(lambda[i], s[r - i]));
        // b := x * b, ahead of both updates that use it.
        std::memmove(b + 1, b, static_cast<size_t>(ecCount));
        b[0] = 0;
        if (delta == 0) continue;
        for (int32_t i = 0; i <= ecCount; ++i) t[i] = static_cast<uint8_t>(lambda[i] ^ Mul(delta, b[i]));
        if (2 * length <= r + erasureCount) {
            length = r + 1 + erasureCount - length;
            for (int32_t i = 0; i <= ecCount; ++i) b[i] = Div(lambda[i], delta);
        }
        std::memcpy(lambda, t, static_cast<size_t>(ecCount + 1));
    }
    const int32_t degree = Degree(lambda, ecCount);
    const int32_t errors = length - erasureCount;
    if (degree != length || 2 * errors + erasureCount > budget) return -1;

    // Chien search over the block's positions: every root must be one of them.
    int32_t positions[cap];
    int32_t found = 0;
    for (int32_t i = 0; i < n && found <= degree; ++i)
        if (Evaluate(lambda, degree, Power(255 - (n - 1 - i) % 255)) == 0) positions[found++] = i;
    if (found != degree) return -1;

    // Forney: the evaluator omega = S * lambda mod x^ec, and each value
    // e = X * omega(1 / X) / lambda'(1 / X) (the first root being alpha^0).
    uint8_t omega[cap] = {};
    for (int32_t i = 0; i < ecCount; ++i)
        for (int32_t j = 0; j <= degree && j <= i; ++j)
            omega[i] = static_cast<uint8_t>(omega[i] ^ Mul(lambda[j], s[i - j]));
    uint8_t values[cap];
    for (int32_t k = 0; k < found; ++k) {
        const int32_t e = (n - 1 - positions[k]) % 255;
        const uint8_t xInverse = Power(255 - e);
        uint8_t derivative = 0; // lambda'(y): only the odd terms remain in characteristic 2
        for (int32_t i = 1; i <= degree; i += 2)
            derivative = static_cast<uint8_t>(derivative ^ Mul(lambda[i], Power((i - 1) * (255 - e))));
        if (derivative == 0) return -1;
        values[k] = Mul(Power(e), Div(Evaluate(omega, ecCount - 1, xInverse), derivative));
    }

    uint8_t corrected[cap];
    std::memcpy(corrected, block, static_cast<size_t>(n));
    int32_t changed = 0;
    for (int32_t k = 0; k < found; ++k) {
        corrected[positions[k]] = static_cast<uint8_t>(corrected[positions[k]] ^ values[k]);
        if (values[k] != 0) ++changed;
    }
    if (!Syndromes(corrected, n, ecCount, s)) return -1;
    std::memcpy(block, corrected, static_cast<size_t>(n));
    return changed;
}

} // namespace Varno::Common::QRDecoder::Grid
