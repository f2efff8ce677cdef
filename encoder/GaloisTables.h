#pragma once
// Constant exponent and logarithm tables of the QR code field GF(256),
// primitive polynomial 0x011D, built at compile time by the same steps as
// TGenericGF::BuildTables. The fast Reed-Solomon path reads them directly.

#include <array>
#include <cstdint>

namespace Varno::Common::QRCode::Fast {

struct TGaloisTables {
    std::array<uint8_t, 256> Exp{}; // Exp[i] = alpha^i; Exp[255] = 1
    std::array<uint8_t, 256> Log{}; // Log[a] for a != 0; Log[0] = 0
};

constexpr TGaloisTables MakeGaloisTables(int32_t primitive) {
    TGaloisTables t;
    int32_t x = 1;
    for (int32_t i = 0; i < 256; ++i) {
        t.Exp[i] = static_cast<uint8_t>(x);
        x <<= 1;
        if (x >= 256) x = (x ^ primitive) & 255;
    }
    for (int32_t i = 0; i < 255; ++i) t.Log[t.Exp[i]] = static_cast<uint8_t>(i);
    return t;
}

inline constexpr TGaloisTables QRField = MakeGaloisTables(0x011D);

constexpr uint8_t GFMultiply(uint8_t a, uint8_t b) {
    if (a == 0 || b == 0) return 0;
    return QRField.Exp[(QRField.Log[a] + QRField.Log[b]) % 255];
}

} // namespace Varno::Common::QRCode::Fast
