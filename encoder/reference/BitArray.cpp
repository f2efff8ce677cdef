/*
 * Appends bits at FSize and reads them back as bytes. The append methods first make room through
 * Reserve, then OR the ones into words whose bits from FSize on are expected to be 0, and only
 * then move FSize forward. XorOperation changes the words but leaves FSize alone.
 */
#include "encoder/reference/BitArray.h"

namespace Varno::Common::QRCode {
namespace {

// Swaps neighbouring bits, then pairs, nibbles, bytes and halves, so bit k ends at 31 - k: 1
// becomes 0x80000000.
uint32_t ReverseBits(uint32_t v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

} // namespace

void TBitArray::Reserve(int32_t n) {
    // The product is taken in 64 bits so that it cannot overflow for a large store.
    if (32 * static_cast<int64_t>(FBits.size()) < n) FBits.resize(static_cast<size_t>((n + 31) / 32), 0);
}

void TBitArray::AppendBit(bool bit) {
    Reserve(FSize + 1);
    if (bit) {
        uint32_t& w = reinterpret_cast<uint32_t&>(FBits[static_cast<size_t>(FSize / 32)]);
        w |= 1u << (FSize % 32);
    }
    ++FSize;
}

// Word-level form of appending bits numBits - 1 .. 0 one at a time: the
// reversed group lands at FSize, spilling into the next word when it must.
void TBitArray::AppendBits(int32_t value, int32_t numBits) {
    // A count of 0 must leave here, because the shift by 32 - numBits below would then be by 32,
    // which is undefined.
    if (numBits <= 0) return;
    Reserve(FSize + numBits);
    const uint32_t reversed = ReverseBits(static_cast<uint32_t>(value)) >> (32 - numBits);
    const int32_t word = FSize / 32;
    const int32_t offset = FSize % 32;
    auto* words = reinterpret_cast<uint32_t*>(FBits.data());
    words[word] |= reversed << offset;
    // With FSize 30, the five bits 10110 are reversed to 01101: the low two fill bits 30 and 31,
    // and 01101 >> 2 = 011 starts the next word.
    if (offset + numBits > 32) words[word + 1] |= reversed >> (32 - offset);
    FSize += numBits;
}

void TBitArray::AppendBitArray(const TBitArray& other) {
    // Read before anything is appended, so an array can also be appended to itself.
    const int32_t n = other.FSize;
    Reserve(FSize + n);
    for (int32_t i = 0; i < n; i += 32) {
        const int32_t count = n - i < 32 ? n - i : 32;
        uint32_t chunk = static_cast<uint32_t>(other.FBits[static_cast<size_t>(i / 32)]);
        if (count < 32) chunk &= (1u << count) - 1;
        // AppendBits takes the most significant bit first: hand it the chunk reversed.
        AppendBits(static_cast<int32_t>(ReverseBits(chunk) >> (32 - count)), count);
    }
}

void TBitArray::ToBytes(int32_t bitOffset, TByteArray& target, int32_t offset, int32_t numBytes) const {
    ToBytes(bitOffset, target.data() + offset, numBytes);
}

void TBitArray::ToBytes(int32_t bitOffset, uint8_t* target, int32_t numBytes) const {
    for (int32_t i = 0; i < numBytes; ++i) {
        uint32_t b = 0;
        for (int32_t j = 0; j < 8; ++j)
            if (Get(bitOffset + 8 * i + j)) b |= 1u << (7 - j);
        target[i] = static_cast<uint8_t>(b);
    }
}

void TBitArray::XorOperation(const TBitArray& other) {
    if (FBits.size() != other.FBits.size()) return;
    for (size_t i = 0; i < FBits.size(); ++i) FBits[i] ^= other.FBits[i];
}

} // namespace Varno::Common::QRCode
