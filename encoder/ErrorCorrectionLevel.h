#pragma once
// The error-correction level of a symbol: Bits, its code in the format
// information (L 01, the system's own level; M 00, Q 11, H 10), and Ordinal,
// the index of its block sets in a version (L 0, M 1, Q 2, H 3).

#include <cstdint>

#include "encoder/SymbolOptions.h"

namespace Varno::Common::QRCode {

class TErrorCorrectionLevel {
public:
    TErrorCorrectionLevel() = default;
    explicit TErrorCorrectionLevel(int32_t bits) : FBits(bits) {}

    int32_t Bits() const noexcept { return FBits; }
    void SetBits(int32_t bits) noexcept { FBits = bits; }
    void Assign(const TErrorCorrectionLevel& source) noexcept { FBits = source.FBits; }
    int32_t Ordinal() const noexcept { return LevelOfFormatBits(FBits & 3); }

private:
    int32_t FBits = 0;
};

} // namespace Varno::Common::QRCode
