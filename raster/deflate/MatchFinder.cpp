#include "raster/deflate/MatchFinder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/bytes/ByteOrder.h"

namespace Varno::Common::Deflate {

namespace {

// A longer match than this is taken at once, without looking one byte further.
constexpr uint32_t kLazyLimit = 32;
// Positions inside a match go into the hash table, except in matches at the
// row distance (copies of the row above, whose bytes were counted there) and
// in matches this long: of those only the last few.
constexpr uint32_t kDenseInsertLimit = 64;
// Beyond this distance a 3-byte match costs more than its literals.
constexpr uint32_t kFarDistance = 4096;
// After this many literals in a row the data looks incompressible: the hash
// table is searched at every second position, after twice as many at every
// fourth, and so on up to every 16th (the row and run distances are cheap
// and always tried). Any match starts over.
constexpr uint32_t kSkipAfter = 64;
constexpr uint32_t kMaxSkipShift = 4;
// Candidates looked at per position beyond the row and run distances, and
// the length that ends the search early.
constexpr int kMaxChain = 32;
constexpr uint32_t kNiceLength = 128;
// With a match this long from the row or run distance, a quarter of the chain is enough.
constexpr uint32_t kGoodLength = 16;

inline uint64_t Load64(const uint8_t* p) noexcept {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Number of equal bytes at a and b, at most limit; reads nothing at or past limit.
inline uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t limit) noexcept {
    uint32_t length = 0;
#if defined(__SSE2__)
    while (length + 16 <= limit) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + length));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + length));
        const auto differ = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xFFFFu;
        if (differ != 0) return length + uint32_t(std::countr_zero(differ));
        length += 16;
    }
#endif
    while (length + 8 <= limit) {
        const uint64_t diff = Load64(a + length) ^ Load64(b + length);
        if (diff != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return length + uint32_t(std::countr_zero(diff)) / 8;
            else
                return length + uint32_t(std::countl_zero(diff)) / 8;
        }
        length += 8;
    }
    while (length < limit && a[length] == b[length]) ++length;
    return length;
}

// The hash of four bytes, assembled in a fixed order so that every platform
// hashes (and so compresses) alike.
inline uint32_t Hash4(const uint8_t* p, int bits) noexcept {
    const uint32_t v = Bytes::LoadLittle<uint32_t>(p);
    return (v * 0x9E3779B1u) >> (32 - bits);
}

} // namespace

TMatchFinder::TMatchFinder() : FHead(new uint32_t[size_t(1) << kHashBits]), FChain(new uint16_t[kWindowSize]) {
    Clear();
}

void TMatchFinder::Clear() noexcept {
    // Every head starts at offset 0, more than a window before the first
    // position of a stream (see kStreamStart), so it never gives a candidate.
    // Chain slots need no clearing: a slot is only read for a position that
    // was inserted, and inserting writes it. Stale entries of the same stream
    // are harmless because every candidate is compared byte for byte.
    FRowDistance = 0;
    std::memset(FHead.get(), 0, sizeof(uint32_t) << kHashBits);
}

void TMatchFinder::Rebase(uint32_t delta) noexcept {
    // Chain slots hold distances, which stay as they are.
    uint32_t* head = FHead.get();
    for (size_t h = 0; h < (size_t(1) << kHashBits); ++h) head[h] = head[h] >= delta ? head[h] - delta : 0;
}

inline void TMatchFinder::Insert(const uint8_t* window, size_t position, uint32_t base) noexcept {
    const uint32_t h = Hash4(window + position, kHashBits);
    const uint32_t offset = base + uint32_t(position);
    const uint32_t distance = offset - FHead[h];
    if (distance == 0) return; // inserted already (a search repeated after a full block)
    FChain[offset & kChainMask] = uint16_t(distance <= kWindowSize ? distance : 0);
    FHead[h] = offset;
}

// The same as Insert for each of [from, to) when they all hold the four bytes
// of from - 1, which was inserted last.
void TMatchFinder::InsertRun(const uint8_t* window, size_t from, size_t to, uint32_t base) noexcept {
    const uint32_t first = base + uint32_t(from), count = uint32_t(to - from);
    uint16_t* chain = FChain.get();
    for (uint32_t done = 0; done < count;) {
        const uint32_t slot = (first + done) & kChainMask;
        const uint32_t n = count - done < kWindowSize - slot ? count - done : kWindowSize - slot;
        std::fill_n(chain + slot, n, uint16_t(1));
        done += n;
    }
    FHead[Hash4(window + from, kHashBits)] = first + count - 1;
}

TMatchFinder::TMatch TMatchFinder::Longest(const uint8_t* window, size_t position, size_t end, uint32_t base,
                                           bool searchHash) noexcept {
    const uint8_t* here = window + position;
    const uint32_t limit = end - position < kMaxMatch ? uint32_t(end - position) : kMaxMatch;
    TMatch best{0, 0};
    const uint32_t reach = position < kWindowSize ? uint32_t(position) : kWindowSize;

    const uint32_t row = FRowDistance;
    if (row != 0 && row <= reach) {
        best.Length = MatchLength(here, here - row, limit);
        best.Distance = row;
        if (best.Length == limit) return best;
    }
    if (reach >= 1 && row != 1 && here[best.Length] == (here - 1)[best.Length]) {
        const uint32_t length = MatchLength(here, here - 1, limit);
        if (length > best.Length) {
            best = {length, 1};
            if (length == limit) return best;
        }
    }
    if (!searchHash) return best;
    // Walk the chain before inserting this position: its slot may hold the
    // link of the position exactly one window back.
    const uint32_t h = Hash4(here, kHashBits);
    const uint32_t offset = base + uint32_t(position);
    uint32_t distance = offset - FHead[h];
    const int maxDepth = best.Length >= kGoodLength ? kMaxChain / 4 : kMaxChain;
    for (int depth = 0; depth < maxDepth && distance >= 1 && distance <= reach; ++depth) {
        if (distance != row && here[best.Length] == (here - distance)[best.Length]) {
            const uint32_t length = MatchLength(here, here - distance, limit);
            if (length > best.Length && (length > kMinMatch || distance <= kFarDistance)) {
                best = {length, distance};
                if (length >= kNiceLength || length == limit) break;
            }
        }
        const uint32_t link = FChain[(offset - distance) & kChainMask];
        if (link == 0) break;
        distance += link;
    }
    Insert(window, position, base);
    return best;
}

size_t TMatchFinder::Run(const uint8_t* window, size_t position, size_t stop, size_t end, uint32_t base,
                         TBlockSymbols& symbols) noexcept {
    // The last few bytes cannot start a 4-byte hash: they go out as literals.
    const size_t matchEnd = end >= 4 ? end - 3 : 0;
    const size_t searchEnd = stop < matchEnd ? stop : matchEnd;
    TMatch pending{0, 0};
    bool havePending = false;
    uint32_t misses = 0;
    // A match found by the lazy look is taken even when it starts at stop.
    while ((position < searchEnd || havePending) && !symbols.Full()) {
        bool search = true;
        if (misses >= kSkipAfter) {
            uint32_t shift = 1;
            while (shift < kMaxSkipShift && misses >= (kSkipAfter << shift)) ++shift;
            search = ((base + position) & ((1u << shift) - 1)) == 0;
        }
        TMatch match = havePending ? pending : Longest(window, position, end, base, search);
        havePending = false;
        if (match.Length < kMinMatch) {
            symbols.AddLiteral(window[position]);
            ++position;
            ++misses;
            continue;
        }
        misses = 0;
        if (match.Length < kLazyLimit && position + 1 < matchEnd) {
            const TMatch next = Longest(window, position + 1, end, base, true);
            if (next.Length > match.Length) {
                symbols.AddLiteral(window[position]);
                ++position;
                pending = next;
                havePending = true;
                continue;
            }
        }
        symbols.AddMatch(match.Length, match.Distance);
        // Positions inside the match feed the hash table (the next one was inserted
        // by the lazy look already).
        const size_t matchStop = position + match.Length;
        size_t insert =
            match.Distance != FRowDistance && match.Length < kDenseInsertLimit ? position + 2 : matchStop - 4;
        if (insert < position + 2) insert = position + 2;
        if (match.Distance == 1) {
            // A run: every position whose four bytes lie inside it holds the
            // same four bytes, so each goes to one bucket, linked to the one before.
            const size_t same = matchStop - 3 < matchEnd ? matchStop - 3 : matchEnd;
            if (insert + 1 < same) {
                Insert(window, insert, base);
                InsertRun(window, insert + 1, same, base);
                insert = same;
            }
        }
        for (; insert < matchStop && insert < matchEnd; ++insert) Insert(window, insert, base);
        position = matchStop;
    }
    while (position < stop && !symbols.Full() && position >= matchEnd) {
        symbols.AddLiteral(window[position]);
        ++position;
    }
    return position;
}

size_t TMatchFinder::RunCopy(const uint8_t* window, size_t position, size_t end, size_t fill, uint32_t distance,
                             uint32_t base, TBlockSymbols& symbols) noexcept {
    const size_t matchEnd = fill >= 4 ? fill - 3 : 0;
    // Where the whole matches of this copy end, however many calls they take:
    // the next search starts there. A position more than a window before it
    // is out of reach of every later search, and inserting it would change
    // no later result (its head is out of reach too, and its chain slot is
    // rewritten before any position that shares it can be reached).
    const size_t last = position + (end - position) / kMaxMatch * kMaxMatch;
    const size_t firstUseful = last > kWindowSize ? last - kWindowSize : 0;
    size_t count = (last - position) / kMaxMatch;
    if (count > symbols.Capacity - symbols.Count) count = symbols.Capacity - symbols.Count;
    symbols.AddMatches(kMaxMatch, distance, count);
    const size_t stop = position + count * kMaxMatch;
    // As Run does after a match this long: its last four positions feed the hash table.
    size_t first = position + kMaxMatch;
    if (first < firstUseful) first += (firstUseful - first + kMaxMatch - 1) / kMaxMatch * kMaxMatch;
    for (size_t matchStop = first; matchStop <= stop; matchStop += kMaxMatch)
        for (size_t insert = matchStop - 4; insert < matchStop && insert < matchEnd; ++insert)
            Insert(window, insert, base);
    return stop;
}

} // namespace Varno::Common::Deflate
