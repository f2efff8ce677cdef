#pragma once
// LZ77 match finder for deflate, tuned for filtered image rows. At each
// position it tries, cheapest first: the distance of one row back (identical
// rows become maximal 258-byte matches), a distance of one byte (runs), and
// the recent positions with the same four bytes (a hash table with chains
// of bounded depth). One step of lazy evaluation lets a longer match at the
// next byte win.

#include "raster/deflate/BlockSymbols.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Varno::Common::Deflate {

class TMatchFinder {
public:
    TMatchFinder();

    // Stream offset of the first byte of a stream: hash heads are cleared to
    // 0, which is then out of reach.
    static constexpr uint32_t kStreamStart = 2 * kWindowSize;

    // Forgets every position and the row distance, for a new stream.
    void Clear() noexcept;

    // Moves every stored offset down by delta (offsets below it, long out of
    // reach, become 0), so that stream offsets never wrap around 2^32.
    void Rebase(uint32_t delta) noexcept;

    // 0 or a distance beyond the window switches the row candidate off.
    void SetRowDistance(size_t distance) noexcept {
        FRowDistance = distance >= 1 && distance <= kWindowSize ? uint32_t(distance) : 0;
    }

    // Turns window[position, end) into symbols, stopping early when symbols
    // is full; returns the position reached. Matches may reach back to
    // window[0]; base is the stream offset of window[0] (see Rebase).
    size_t Run(const uint8_t* window, size_t position, size_t end, uint32_t base, TBlockSymbols& symbols) noexcept {
        return Run(window, position, end, end, base, symbols);
    }
    // The same for the symbols that start before stop (<= end); the last
    // match may run on past stop, up to end.
    size_t Run(const uint8_t* window, size_t position, size_t stop, size_t end, uint32_t base,
               TBlockSymbols& symbols) noexcept;

    // Bytes [position, end) known to equal the bytes distance before them
    // (1 <= distance <= window, distance <= position): maximal matches at that
    // distance while a whole one fits, with no search; the hash table gets
    // what Run would give it after such matches (their last four positions),
    // so the symbols are those Run finds when distance is the row distance.
    // Returns the position reached (less than kMaxMatch before end, or where
    // symbols became full); Run continues from there. fill: the end of the
    // window's bytes, as end for Run.
    size_t RunCopy(const uint8_t* window, size_t position, size_t end, size_t fill, uint32_t distance, uint32_t base,
                   TBlockSymbols& symbols) noexcept;

private:
    struct TMatch {
        uint32_t Length;
        uint32_t Distance;
    };
    // searchHash false: only the row and run distances, and no insertion.
    TMatch Longest(const uint8_t* window, size_t position, size_t end, uint32_t base, bool searchHash) noexcept;

    void Insert(const uint8_t* window, size_t position, uint32_t base) noexcept;
    void InsertRun(const uint8_t* window, size_t from, size_t to, uint32_t base) noexcept;

    static constexpr int kHashBits = 15;
    static constexpr uint32_t kChainMask = kWindowSize - 1;
    std::unique_ptr<uint32_t[]> FHead; // stream offset of the last position per hash of 4 bytes
    std::unique_ptr<uint16_t[]>
        FChain; // per position (mod 32 Ki): distance to the previous one of its hash, 0 at the end
    uint32_t FRowDistance = 0;
};

} // namespace Varno::Common::Deflate
