// Until the grid floor's own is linked in: version information decoded by the
// nearest code word of the (18, 6) BCH code, generator 0x1F25, as ISO/IEC
// 18004 Annex D defines it.

#include <bit>

#include "decoder/grid/GridDecode.h"

namespace Varno::Common::QRDecoder {

int32_t DecodeVersionBits(uint32_t bits) noexcept {
    for (uint32_t version = 7; version <= 40; ++version) {
        uint32_t remainder = version << 12;
        for (int bit = 17; bit >= 12; --bit) {
            if ((remainder >> bit) & 1u) {
                remainder ^= 0x1F25u << (bit - 12);
            }
        }
        if (std::popcount(((version << 12) | remainder) ^ bits) <= 3) {
            return static_cast<int32_t>(version);
        }
    }
    return 0;
}

} // namespace Varno::Common::QRDecoder
