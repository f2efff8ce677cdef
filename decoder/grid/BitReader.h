#pragma once
// Bits of the data codewords, most significant first, as the segments were written.

#include <cstdint>

namespace Varno::Common::QRDecoder::Grid {

class TBitReader {
public:
    TBitReader(const uint8_t* bytes, int32_t count) noexcept : FBytes(bytes), FBits(8 * count) {}
    int32_t Remaining() const noexcept { return FBits - FAt; }
    // The next bits (1 .. 24) as a number; the caller has checked Remaining.
    uint32_t Read(int32_t bits) noexcept {
        uint32_t v = 0;
        while (bits > 0) { // the rest of the current byte, or as much of it as wanted
            const int32_t left = 8 - (FAt & 7);
            const int32_t take = bits < left ? bits : left;
            v = v << take | ((static_cast<uint32_t>(FBytes[FAt >> 3]) >> (left - take)) & ((1u << take) - 1));
            FAt += take;
            bits -= take;
        }
        return v;
    }

private:
    const uint8_t* FBytes;
    int32_t FBits;
    int32_t FAt = 0;
};

} // namespace Varno::Common::QRDecoder::Grid
