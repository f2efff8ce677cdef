#include "raster/png/RepeatedRowPngWriter.h"

#include <bit>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "raster/deflate/Adler32.h"
#include "raster/png/SubFilter.h"

namespace Varno::Common::Raster::Png {

namespace {

using Deflate::TToken;

// Bit k % 64 of bits[k / 64] is set where a[k] and b[k] differ (k < size);
// the bits past size stay clear.
void MarkDifferences(const uint8_t* a, const uint8_t* b, size_t size, uint64_t* bits) noexcept {
    size_t k = 0;
#if defined(__SSE2__)
    for (; k + 64 <= size; k += 64) {
        uint64_t word = 0;
        for (size_t part = 0; part < 64; part += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k + part));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k + part));
            word |= uint64_t(~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu) << part;
        }
        bits[k / 64] = word;
    }
#endif
    for (; k < size; k += 64) {
        uint64_t word = 0;
        const size_t n = size - k < 64 ? size - k : 64;
        for (size_t i = 0; i < n; ++i) word |= uint64_t(a[k + i] != b[k + i]) << i;
        bits[k / 64] = word;
    }
}

// The first index in [from, size) whose bit is set (clear when inverted), or size.
size_t NextBit(const uint64_t* bits, size_t from, size_t size, bool inverted) noexcept {
    const uint64_t flip = inverted ? ~uint64_t(0) : 0;
    size_t word = from / 64;
    uint64_t x = (bits[word] ^ flip) >> (from % 64) << (from % 64);
    const size_t words = (size + 63) / 64;
    while (x == 0) {
        if (++word == words) return size;
        x = bits[word] ^ flip;
    }
    const size_t at = word * 64 + size_t(std::countr_zero(x));
    return at < size ? at : size;
}

// The first index in [from, size) where p is not 0, or size.
size_t FirstNonZero(const uint8_t* p, size_t from, size_t size) noexcept {
    for (; from + 8 <= size; from += 8) {
        uint64_t x;
        std::memcpy(&x, p + from, 8);
        if (x != 0) break;
    }
    while (from < size && p[from] == 0) ++from;
    return from;
}

// The first index in [from, size) where p is 0, or size (runs of other
// bytes are short: a pixel's difference).
size_t FirstZero(const uint8_t* p, size_t from, size_t size) noexcept {
    while (from < size && p[from] != 0) ++from;
    return from;
}

// Where the tokens of a row go: straight to the encoder, or into a list to be
// given again for each repeat of a row too long for a copy of the row above.
struct TTokenList {
    std::vector<TToken>& Tokens;
    void Literals(const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) Tokens.push_back({0, bytes[i]});
    }
    void Copy(uint32_t distance, uint64_t length) { Tokens.push_back({distance, length}); }
};

// Bytes as literals, but a run of zeros as one copy of the zero before it
// (the Sub filter turns a run of equal pixels into zeros after its first).
template <class Out>
void AppendBytes(Out& out, const uint8_t* p, size_t size, bool& lastZero) {
    size_t i = 0;
    while (i < size) {
        const size_t zero = FirstZero(p, i, size);
        if (zero > i) {
            out.Literals(p + i, zero - i);
            lastZero = false;
            i = zero;
            if (i == size) break;
        }
        const size_t end = FirstNonZero(p, i, size);
        uint64_t run = end - i;
        if (!lastZero) {
            out.Literals(p + i, 1);
            --run;
            lastZero = true;
        }
        if (run >= 3)
            out.Copy(1, run);
        else if (run > 0)
            out.Literals(p + end - run, size_t(run));
        i = end;
    }
}

} // namespace

TRepeatedRowPngWriter::TRepeatedRowPngWriter(Streams::TStream& stream, int32_t width, int32_t height,
                                             const TPngChunks& chunks)
    : FWidth(width),
      FHeight(height),
      FRowLength(1 + 3 * size_t(width > 0 ? width : 0)),
      FIdat(stream),
      FEncoder(&TIdatWriter::Sink, &FIdat) {
    if (width < 1 || height < 1)
        Raise(EArgumentError("PNG picture size " + std::to_string(width) + " x " + std::to_string(height) +
                             " has no pixels"));
    FRow.resize(FRowLength);
    FAbove.resize(FRowLength);
    FDifferences.resize((FRowLength + 63) / 64);
    WriteSignatureAndHeader(stream, width, height, 8, 2, chunks);
}

void TRepeatedRowPngWriter::PutRows(const uint8_t* bgr, int32_t count) {
    if (count < 1 || count > FHeight - FRowsDone)
        Raise(EArgumentError("PNG rows " + std::to_string(count) + " after " + std::to_string(FRowsDone) +
                             " do not fit a picture of " + std::to_string(FHeight) + " rows"));
    FilterSubRGB(bgr, FWidth, FRow.data());
    const uint32_t sums = Deflate::Adler32(0, FRow.data(), FRowLength);
    FAdler = Deflate::Adler32OfRepeats(FAdler, sums, FRowLength, uint64_t(count));
    if (FRowLength <= Deflate::TTokenEncoder::kMaxDistance) {
        // The first row from its own runs; the others from the row above, and
        // their repeats one copy of it.
        if (FRowsDone == 0) {
            AppendBytes(FEncoder, FRow.data(), FRowLength, FLastZero);
        } else {
            PutAgainstAbove();
        }
        FPending += uint64_t(count - 1) * FRowLength;
        std::swap(FRow, FAbove);
    } else {
        // Every row starts with the filter byte, so its tokens stand alone.
        FTokens.clear();
        TTokenList list{FTokens};
        AppendBytes(list, FRow.data(), FRowLength, FLastZero);
        for (int32_t i = 0; i < count; ++i) FEncoder.Put(FTokens.data(), FTokens.size());
    }
    FRowsDone += count;
}

void TRepeatedRowPngWriter::PutAgainstAbove() {
    const uint8_t* row = FRow.data();
    const size_t size = FRowLength;
    uint64_t* differs = FDifferences.data();
    MarkDifferences(row, FAbove.data(), size, differs);
    // The row's tokens are gathered and handed over at once.
    FTokens.clear();
    TTokenList list{FTokens};
    size_t i = 0;
    while (i < size) {
        const size_t next = NextBit(differs, i, size, false);
        FPending += next - i;
        i = next;
        if (i == size) break;
        // The differing stretch, with equal gaps too short for a copy.
        size_t end = i;
        for (;;) {
            end = NextBit(differs, end, size, true);
            const size_t equalEnd = NextBit(differs, end, size, false);
            if (equalEnd - end >= 3 || equalEnd == size) break;
            end = equalEnd;
        }
        FlushPending(i);
        AppendBytes(list, row + i, end - i, FLastZero);
        i = end;
    }
    FEncoder.Put(FTokens.data(), FTokens.size());
}

// The pending bytes, as tokens appended to FTokens. They end before index at
// of FRow (those before the row are the end of FAbove, the row above).
void TRepeatedRowPngWriter::FlushPending(size_t at) {
    if (FPending == 0) return;
    TTokenList list{FTokens};
    if (FPending >= 3) {
        list.Copy(uint32_t(FRowLength), FPending);
    } else {
        for (size_t k = 0; k < FPending; ++k) {
            const std::ptrdiff_t index = std::ptrdiff_t(at) - std::ptrdiff_t(FPending) + std::ptrdiff_t(k);
            const uint8_t byte = index >= 0 ? FRow[size_t(index)] : FAbove[size_t(std::ptrdiff_t(FRowLength) + index)];
            list.Literals(&byte, 1);
        }
    }
    const std::ptrdiff_t last = std::ptrdiff_t(at) - 1;
    FLastZero = (last >= 0 ? FRow[size_t(last)] : FAbove[FRowLength + last]) == 0;
    FPending = 0;
}

void TRepeatedRowPngWriter::Finish() {
    if (FRowsDone != FHeight)
        Raise(EArgumentError("PNG picture ended after " + std::to_string(FRowsDone) + " of its " +
                             std::to_string(FHeight) + " rows"));
    // The last row was moved above; its end is where the pending bytes end.
    std::swap(FRow, FAbove);
    FTokens.clear();
    FlushPending(FRowLength);
    FEncoder.Put(FTokens.data(), FTokens.size());
    FEncoder.Finish(FAdler);
    FIdat.Finish();
}

} // namespace Varno::Common::Raster::Png
