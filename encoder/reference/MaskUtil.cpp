/*
 * Decides from column and row alone whether a mask inverts a module: for mask 0, cell (1, 1) gives
 * 2 % 2 = 0 and is inverted.
 */
#include "encoder/reference/MaskUtil.h"

namespace Varno::Common::QRCode {

bool TMaskUtil::GetDataMaskBit(int32_t maskPattern, int32_t x, int32_t y) noexcept {
    switch (maskPattern) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (y / 2 + x / 3) % 2 == 0;
    // Both remainders are 0 only where x * y is a multiple of 6.
    case 5: return (x * y % 2) + (x * y % 3) == 0;
    case 6: return ((x * y % 2) + (x * y % 3)) % 2 == 0;
    case 7: return ((x * y % 3) + (x + y) % 2) % 2 == 0;
    default: return false;
    }
}

} // namespace Varno::Common::QRCode
