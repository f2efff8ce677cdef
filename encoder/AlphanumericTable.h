#pragma once
// Values of the 45 characters of alphanumeric mode (ISO/IEC 18004 Table 5)
// for the code units U+0000 .. U+005F; -1 for every other unit.

#include <array>
#include <cstdint>

namespace Varno::Common::QRCode::Detail {

constexpr std::array<int8_t, 96> MakeAlphanumericTable() {
    std::array<int8_t, 96> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<int8_t>(i);
    for (int i = 0; i < 26; ++i) t['A' + i] = static_cast<int8_t>(10 + i);
    const char symbols[] = " $%*+-./:";
    for (int i = 0; i < 9; ++i) t[static_cast<unsigned char>(symbols[i])] = static_cast<int8_t>(36 + i);
    return t;
}

inline constexpr std::array<int8_t, 96> AlphanumericTable = MakeAlphanumericTable();

inline int32_t AlphanumericValueOf(char16_t c) noexcept { return c < 0x60 ? AlphanumericTable[c] : -1; }

} // namespace Varno::Common::QRCode::Detail
