#pragma once
// TBitArray: a growable bit sequence. Bit i lives in word i / 32 under the
// mask 1 << (i % 32); bits not yet appended are 0. The byte view is
// big-endian within each byte (a byte's first bit is its 0x80). No index is
// checked: callers keep Get below 32 * word count and ToBytes inside both stores.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/QRCodeTypes.h"

namespace Varno::Common::QRCode {

class TBitArray {
public:
    TBitArray() : FBits(1, 0) {}

    int32_t GetSize() const noexcept { return FSize; }
    int32_t GetSizeInBytes() const noexcept { return (FSize + 7) / 8; }
    bool Get(int32_t i) const noexcept {
        return (static_cast<uint32_t>(FBits[static_cast<size_t>(i / 32)]) & (1u << (i % 32))) != 0;
    }
    void AppendBit(bool bit);
    // The low numBits bits of value (0 .. 32), most significant first.
    void AppendBits(int32_t value, int32_t numBits);
    void AppendBitArray(const TBitArray& other);
    // numBytes bytes from bit bitOffset on into target[offset ...], first bit as 0x80.
    void ToBytes(int32_t bitOffset, TByteArray& target, int32_t offset, int32_t numBytes) const;
    void ToBytes(int32_t bitOffset, uint8_t* target, int32_t numBytes) const;
    // Word-by-word exclusive or when both stores have the same number of words; else nothing.
    void XorOperation(const TBitArray& other);
    // Room for n bits: the store grows to exactly ceil(n / 32) words if smaller; never shrinks.
    void Reserve(int32_t n);

    const std::vector<int32_t>& GetWords() const noexcept { return FBits; }

private:
    std::vector<int32_t> FBits;
    int32_t FSize = 0;
};

} // namespace Varno::Common::QRCode
