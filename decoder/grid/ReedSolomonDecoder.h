#pragma once
// Reed-Solomon correction of one block over the QR field GF(256) (0x11D, the
// generator's roots alpha^0 .. alpha^(ec - 1)): syndromes, Berlekamp-Massey
// started from the erasures' locator (Forney's modified syndromes), Chien
// search over the block's own positions, Forney's error values, and the
// syndromes computed again over the result. A block is corrected only while
// 2 * errors + erasures <= ec - protection; beyond that it is refused and left
// as it was, so that a block past its capacity never reads as other data.
// With erasures at least ErasureReserve codewords stay out of the budget: a
// block with as many erasures as EC codewords always "corrects" to some code
// word, whatever the other codewords hold, and so would prove nothing.
// Any number of threads may correct blocks at once; nothing is allocated
// beyond the encoder's remainder tables, built once per process (which may
// raise std::bad_alloc on first use).

#include <cstdint>

namespace Varno::Common::QRDecoder::Grid {

// The largest block a QR symbol has is 153 codewords; the field allows 255.
constexpr int32_t MaxBlockCodewords = 255;

// The codewords of a block that a correction with erasures leaves to check
// the result (a random word passes one in 256^2).
constexpr int32_t ErasureReserve = 2;

// block: n codewords (data, then ecCount error-correction codewords), n <= 255,
// ecCount < n. erasures: positions 0 .. n - 1 known to be doubtful, each once.
// protection: the codewords kept back from correction against misdecodes
// (at least ErasureReserve of them when there are erasures).
// Returns how many codewords changed (0 for a clean block), or -1 when the
// block cannot be corrected (block untouched then).
int32_t CorrectBlock(uint8_t* block, int32_t n, int32_t ecCount, int32_t protection, const int32_t* erasures,
                     int32_t erasureCount);

// The misdecode protection of ISO/IEC 18004 Table 9 (the "p" of its small
// symbols): 3 for 1-L, 2 for 1-M and 2-L, 1 for 1-Q, 1-H and 3-L, 0 elsewhere.
// level: the ordinal L 0, M 1, Q 2, H 3.
constexpr int32_t MisdecodeProtection(int32_t version, int32_t level) noexcept {
    if (version == 1) return level == 0 ? 3 : level == 1 ? 2 : 1;
    if (version == 2 && level == 0) return 2;
    if (version == 3 && level == 0) return 1;
    return 0;
}

} // namespace Varno::Common::QRDecoder::Grid
