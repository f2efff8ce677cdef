#pragma once
// The eight data mask conditions of ISO/IEC 18004 (X column, Y row).

#include <cstdint>

namespace Varno::Common::QRCode {

class TMaskUtil {
public:
    // True where the data module at (x, y) is inverted by the mask; false for a mask outside 0 .. 7.
    static bool GetDataMaskBit(int32_t maskPattern, int32_t x, int32_t y) noexcept;
};

} // namespace Varno::Common::QRCode
