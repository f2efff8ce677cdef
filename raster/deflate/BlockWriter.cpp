/*
 * Prices one block in three forms, dynamic, fixed and stored, to the bit, and writes only the
 * cheapest. WriteBlock derives code lengths from the symbol counts, run-length codes them to learn
 * the size of the tree description, and compares the totals before anything reaches the writer.
 * Both Huffman forms share WriteSymbols and differ only in the code tables passed to it. The sums
 * must match what the write paths put, bit for bit, so a change to a header or field has to be
 * made in both places.
 */
#include "raster/deflate/BlockWriter.h"

#include "raster/deflate/HuffmanCode.h"

namespace Varno::Common::Deflate {

namespace {

constexpr size_t kMaxStoredBlock = 65535;

// A length of 0 marks a symbol without a code. 288 entries fit the fixed literal/length code, the
// largest one held here.
struct TCode {
    uint8_t Lengths[288] = {};
    uint16_t Codes[288] = {};
};

struct TFixedCodes {
    TCode LitLen, Dist;
};

constexpr TFixedCodes MakeFixedCodes() noexcept {
    TFixedCodes fixed;
    for (int s = 0; s < 288; ++s) fixed.LitLen.Lengths[s] = kTables.FixedLitLenLengths[s];
    for (int s = 0; s < kDistSymbols; ++s) fixed.Dist.Lengths[s] = kTables.FixedDistLengths[s];
    // All 288 lengths take part although symbols 286 and 287 are not sent: canonical numbering
    // counts them among the 8-bit codes, and leaving them out would shift the 9-bit codes of
    // literals 144..255.
    BuildCanonicalCodes(fixed.LitLen.Lengths, 288, fixed.LitLen.Codes);
    BuildCanonicalCodes(fixed.Dist.Lengths, kDistSymbols, fixed.Dist.Codes);
    return fixed;
}

constexpr TFixedCodes kFixedCodes = MakeFixedCodes();

// The code lengths of both trees, run-length coded with symbols 16 (repeat
// the previous length 3..6 times), 17 (3..10 zeros) and 18 (11..138 zeros).
struct TCodeLengthRuns {
    // Each entry covers at least one code length, so the arrays cannot overflow even without runs.
    uint8_t Symbol[kLitLenSymbols + kDistSymbols];
    uint8_t Extra[kLitLenSymbols + kDistSymbols];
    int Count = 0;
    uint32_t Frequency[kCodeLengthSymbols] = {};

    void Add(int symbol, int extra) {
        Symbol[Count] = uint8_t(symbol);
        Extra[Count] = uint8_t(extra);
        ++Count;
        ++Frequency[symbol];
    }

    // Splits the lengths greedily into runs. Eight 5s become 5, 16 (six repeats, extra 3) and 5;
    // 140 zeros become 18 (138 zeros, extra 127) and two single 0s.
    void Build(const uint8_t* lengths, int count) {
        int i = 0;
        while (i < count) {
            const int value = lengths[i];
            int run = 1;
            while (i + run < count && lengths[i + run] == value) ++run;
            i += run;
            if (value == 0) {
                while (run >= 11) {
                    const int n = run < 138 ? run : 138;
                    Add(18, n - 11);
                    run -= n;
                }
                if (run >= 3) {
                    Add(17, run - 3);
                    run = 0;
                }
            } else {
                // Symbol 16 repeats the length before it, so the first of a non-zero run is sent
                // as itself.
                Add(value, 0);
                --run;
                while (run >= 3) {
                    const int n = run < 6 ? run : 6;
                    Add(16, n - 3);
                    run -= n;
                }
            }
            for (; run > 0; --run) Add(value, 0);
        }
    }
};

constexpr uint8_t kRunExtraBits[3] = {2, 3, 7};

// Extra bits cost the same under the fixed and the dynamic code, so one sum serves both.
uint64_t ExtraBits(const TBlockSymbols& symbols) {
    uint64_t bits = 0;
    for (int c = 0; c < 29; ++c) bits += uint64_t(symbols.LitLenCount[257 + c]) * kTables.LengthCodeExtraBits[c];
    for (int c = 0; c < kDistSymbols; ++c) bits += uint64_t(symbols.DistCount[c]) * kTables.DistExtraBits[c];
    return bits;
}

uint64_t CodedBits(const uint32_t* litLen, const uint32_t* dist, const uint8_t* litLenLengths,
                   const uint8_t* distLengths) {
    uint64_t bits = 0;
    for (int s = 0; s < kLitLenSymbols; ++s) bits += uint64_t(litLen[s]) * litLenLengths[s];
    for (int s = 0; s < kDistSymbols; ++s) bits += uint64_t(dist[s]) * distLengths[s];
    return bits;
}

void WriteSymbols(TBitWriter& writer, const TBlockSymbols& symbols, const TCode& litLen, const TCode& dist) {
    // Every length with its code and extra bits joined, so that a match is one Put.
    uint32_t lengthBits[256];
    uint8_t lengthCount[256];
    for (int l = 0; l < 256; ++l) {
        const int code = 257 + kTables.LengthCode[l];
        const int n = litLen.Lengths[code];
        // The extra value goes above the n code bits, since lower bits are sent first. Length 20
        // (l = 17) has symbol 269 and extra value 1 in two bits; with a 7-bit code that makes 9
        // bits.
        lengthBits[l] = litLen.Codes[code] | uint32_t(kTables.LengthExtraValue[l]) << n;
        lengthCount[l] = uint8_t(n + kTables.LengthExtraBits[l]);
    }
    const uint32_t* data = symbols.Data;
    // The last match's bits: repeated rows give long series of the same match.
    uint32_t lastMatch = 0;
    uint64_t lastBits = 0;
    int lastCount = 0;
    TBitWriter::TRun run = writer.Suspend();
    for (size_t i = 0; i < symbols.Count; ++i) {
        const uint32_t symbol = data[i];
        if (symbol < 65536) {
            run.Put(litLen.Codes[symbol], litLen.Lengths[symbol]);
        } else {
            if (symbol != lastMatch) {
                const uint32_t l = symbol & 0xFF;
                const uint32_t distance = symbol >> 16;
                const int code = DistCode(distance);
                const int n = dist.Lengths[code];
                // Distance 100 has code 13 with base 97, so the extra value is 3, sent in 5 bits.
                // A whole match takes at most 15 + 5 + 15 + 13 = 48 bits, hence the 64-bit value.
                const uint64_t distBits = dist.Codes[code] | uint64_t(distance - kTables.DistBase[code]) << n;
                lastMatch = symbol;
                lastBits = lengthBits[l] | distBits << lengthCount[l];
                lastCount = lengthCount[l] + n + kTables.DistExtraBits[code];
            }
            run.Put(lastBits, lastCount);
        }
        if (writer.Full(run)) {
            // The position is held in run while suspended, so it is handed back before the writer
            // drains and taken anew afterwards.
            writer.Resume(run);
            writer.Drain();
            run = writer.Suspend();
        }
    }
    writer.Resume(run);
    writer.Put(litLen.Codes[kEndOfBlock], litLen.Lengths[kEndOfBlock]);
}

// The padding depends on where the block starts. From bit 13, 100 bytes take 3 header bits up to
// bit 16, then 32 + 800 bits: 835 in all. Size 0 still costs one empty block.
uint64_t StoredBits(uint64_t bitPosition, size_t size) {
    uint64_t at = bitPosition;
    do {
        const size_t n = size < kMaxStoredBlock ? size : kMaxStoredBlock;
        at = (at + 3 + 7) & ~uint64_t(7);
        at += 32 + 8 * uint64_t(n);
        size -= n;
    } while (size > 0);
    return at - bitPosition;
}

void WriteStored(TBitWriter& writer, const uint8_t* raw, size_t size, bool final) {
    do {
        const size_t n = size < kMaxStoredBlock ? size : kMaxStoredBlock;
        size -= n;
        // size is already reduced by n, so only the last piece carries the final bit: 100000 bytes
        // go out as 65535 and 34465.
        writer.Put(final && size == 0 ? 1 : 0, 3);
        writer.AlignToByte();
        // The length is followed by its 16-bit complement; n = 5 gives 0xFFFA0005.
        writer.Put(uint32_t(n) | uint32_t(~n & 0xFFFF) << 16, 32);
        writer.PutBytes(raw, n);
        raw += n;
    } while (size > 0);
}

} // namespace

void WriteBlock(TBitWriter& writer, const TBlockSymbols& symbols, const uint8_t* raw, size_t size, bool final,
                void (*completeRaw)(void*), void* context) {
    uint32_t litLenCount[kLitLenSymbols];
    for (int s = 0; s < kLitLenSymbols; ++s) litLenCount[s] = symbols.LitLenCount[s];
    // The end of block is sent once per block and needs a code even when there are no other
    // symbols.
    litLenCount[kEndOfBlock] = 1;

    TCode litLen, dist;
    BuildCodeLengths(litLenCount, kLitLenSymbols, kMaxCodeBits, litLen.Lengths);
    // Without matches this still yields two 1-bit codes, for distance symbols 0 and 1, so hdist is
    // then 2.
    BuildCodeLengths(symbols.DistCount, kDistSymbols, kMaxCodeBits, dist.Lengths);

    int hlit = kLitLenSymbols;
    while (hlit > 257 && litLen.Lengths[hlit - 1] == 0) --hlit;
    int hdist = kDistSymbols;
    while (hdist > 1 && dist.Lengths[hdist - 1] == 0) --hdist;
    uint8_t joined[kLitLenSymbols + kDistSymbols];
    for (int s = 0; s < hlit; ++s) joined[s] = litLen.Lengths[s];
    for (int s = 0; s < hdist; ++s) joined[hlit + s] = dist.Lengths[s];
    TCodeLengthRuns runs;
    // Both trees are coded as one sequence, so a run may cross from the literal/length lengths
    // into the distance lengths.
    runs.Build(joined, hlit + hdist);
    TCode lengthCode;
    BuildCodeLengths(runs.Frequency, kCodeLengthSymbols, kMaxCodeLengthBits, lengthCode.Lengths);
    int hclen = kCodeLengthSymbols;
    while (hclen > 4 && lengthCode.Lengths[kCodeLengthOrder[hclen - 1]] == 0) --hclen;

    const uint64_t extra = ExtraBits(symbols);
    uint64_t dynamicBits = 3 + 5 + 5 + 4 + 3 * uint64_t(hclen) + extra +
                           CodedBits(litLenCount, symbols.DistCount, litLen.Lengths, dist.Lengths);
    for (int s = 0; s < kCodeLengthSymbols; ++s) dynamicBits += uint64_t(runs.Frequency[s]) * lengthCode.Lengths[s];
    for (int s = 16; s < 19; ++s) dynamicBits += uint64_t(runs.Frequency[s]) * kRunExtraBits[s - 16];
    const uint64_t fixedBits =
        3 + extra + CodedBits(litLenCount, symbols.DistCount, kTables.FixedLitLenLengths, kTables.FixedDistLengths);
    // UINT64_MAX keeps the stored form from winning the comparison when there are no raw bytes.
    const uint64_t storedBits = raw != nullptr ? StoredBits(writer.BitCount(), size) : UINT64_MAX;

    if (storedBits < dynamicBits && storedBits < fixedBits) {
        // Must come before WriteStored reads raw; the encoder's callback fills the holes of its
        // copies here.
        if (completeRaw) completeRaw(context);
        WriteStored(writer, raw, size, final);
        return;
    }
    // On a tie the fixed code wins, which needs no tree description.
    if (fixedBits <= dynamicBits) {
        writer.Put((final ? 1 : 0) | 2, 3);
        WriteSymbols(writer, symbols, kFixedCodes.LitLen, kFixedCodes.Dist);
        writer.DrainIfFull();
        return;
    }

    // Sizing needed only the lengths; the codes are assigned once the dynamic form is chosen.
    BuildCanonicalCodes(litLen.Lengths, kLitLenSymbols, litLen.Codes);
    BuildCanonicalCodes(dist.Lengths, kDistSymbols, dist.Codes);
    BuildCanonicalCodes(lengthCode.Lengths, kCodeLengthSymbols, lengthCode.Codes);
    writer.DrainIfFull();
    // The 17 bits are the 3 + 5 + 5 + 4 counted in dynamicBits: final bit, block type 2 (the 4),
    // then the three counts less their minimums.
    writer.Put((final ? 1 : 0) | 4 | uint32_t(hlit - 257) << 3 | uint32_t(hdist - 1) << 8 | uint32_t(hclen - 4) << 13,
               17);
    for (int i = 0; i < hclen; ++i) writer.Put(lengthCode.Lengths[kCodeLengthOrder[i]], 3);
    for (int i = 0; i < runs.Count; ++i) {
        const int s = runs.Symbol[i];
        writer.Put(lengthCode.Codes[s], lengthCode.Lengths[s]);
        if (s >= 16) writer.Put(runs.Extra[i], kRunExtraBits[s - 16]);
    }
    WriteSymbols(writer, symbols, litLen, dist);
    writer.DrainIfFull();
}

} // namespace Varno::Common::Deflate
