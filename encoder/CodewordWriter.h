#pragma once
// TCodewordWriter: bits appended most significant first into zeroed codeword
// bytes, so that the segment and its padding go straight into the data codewords.

#include <cstdint>

namespace Varno::Common::QRCode::Fast {

// Writes into out, whose bytes the caller has zeroed; out must hold every bit put.
class TCodewordWriter {
public:
    explicit TCodewordWriter(uint8_t* out) : FOut(out) {}
    void Put(uint32_t value, int32_t bits) noexcept {
        FAcc = (FAcc << bits) | value;
        FAccBits += bits;
        while (FAccBits >= 8) {
            FAccBits -= 8;
            FOut[FByte++] = static_cast<uint8_t>(FAcc >> FAccBits);
        }
    }
    // Zero bits: the bytes are zero already.
    void Skip(int32_t bits) noexcept { Put(0, bits); }
    int64_t Size() const noexcept { return 8 * static_cast<int64_t>(FByte) + FAccBits; }
    void Flush() noexcept {
        if (FAccBits > 0) Put(0, 8 - FAccBits);
    }

private:
    uint8_t* FOut;
    uint64_t FAcc = 0;
    int32_t FAccBits = 0;
    int32_t FByte = 0;
};

} // namespace Varno::Common::QRCode::Fast
