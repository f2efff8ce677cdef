#pragma once
// The error-correction level of a symbol. The system encodes at level L
// only (Bits = 01, its code in the format information); Ordinal is the index
// of a version's block sets and is 0, the level-L entry, for every level object.

#include <cstdint>

namespace Varno::Common::QRCode {

class TErrorCorrectionLevel {
public:
    TErrorCorrectionLevel() = default;
    explicit TErrorCorrectionLevel(int32_t bits) : FBits(bits) {}

    int32_t Bits() const noexcept { return FBits; }
    void SetBits(int32_t bits) noexcept { FBits = bits; }
    void Assign(const TErrorCorrectionLevel& source) noexcept { FBits = source.FBits; }
    int32_t Ordinal() const noexcept { return 0; }

private:
    int32_t FBits = 0;
};

} // namespace Varno::Common::QRCode
