#pragma once
// Bit output of deflate: bits are packed least significant first into a
// fixed output buffer, which is handed to the sink whenever it fills.

#include "raster/deflate/Deflate.h"

#include <bit>
#include <cassert>
#include <cstring>

namespace Varno::Common::Deflate {

class TBitWriter {
public:
    // Room that Put may use past the fill mark between two calls of DrainIfFull.
    static constexpr size_t kSlack = 4096;

    TBitWriter(TSink sink, void* context, uint8_t* buffer, size_t capacity) noexcept
        : FSink(sink), FContext(context), FBuffer(buffer), FOut(buffer), FFillMark(buffer + capacity - kSlack) {
        assert(capacity > 2 * kSlack);
    }

    // Starts over with another sink, forgetting everything written.
    void Reset(TSink sink, void* context) noexcept {
        FSink = sink;
        FContext = context;
        FOut = FBuffer;
        FAccumulator = 0;
        FCount = 0;
        FTotal = 0;
    }

    // Appends count bits (count ≤ 56; bits holds nothing above them).
    void Put(uint64_t bits, int count) noexcept { Append(FOut, FAccumulator, FCount, bits, count); }

    // The writer's state taken out for a long loop of Put, so that it stays in
    // registers: a Put on the writer reloads it after every store of output
    // bytes, which might alias it. Nothing else may use the writer until the
    // state is given back with Resume.
    struct TRun {
        uint8_t* Out;
        uint64_t Accumulator;
        int Count;
        void Put(uint64_t bits, int count) noexcept { Append(Out, Accumulator, Count, bits, count); }
    };
    TRun Suspend() const noexcept { return {FOut, FAccumulator, FCount}; }
    void Resume(const TRun& run) noexcept {
        FOut = run.Out;
        FAccumulator = run.Accumulator;
        FCount = run.Count;
    }
    // Whether DrainIfFull would drain, for a suspended writer.
    bool Full(const TRun& run) const noexcept { return run.Out >= FFillMark; }

    // Hands the full buffer to the sink; called between symbols.
    void DrainIfFull() {
        if (FOut >= FFillMark) Drain();
    }

    // Pads with zero bits to the next byte boundary.
    void AlignToByte() noexcept {
        if (FCount != 0) Put(0, 8 - FCount);
    }

    // Copies whole bytes; the writer must be byte-aligned.
    void PutBytes(const uint8_t* data, size_t size) {
        assert(FCount == 0);
        while (size > 0) {
            size_t room = size_t(FFillMark - FOut) + kSlack - 8;
            const size_t n = size < room ? size : room;
            std::memcpy(FOut, data, n);
            FOut += n;
            data += n;
            size -= n;
            if (size > 0) Drain();
        }
        DrainIfFull();
    }

    // Hands every complete byte to the sink (call after AlignToByte at the end).
    void Drain() {
        const size_t n = size_t(FOut - FBuffer);
        // The partial byte, if any, is still in the accumulator and stays there.
        FOut = FBuffer;
        if (n > 0) {
            FTotal += n;
            FSink(FContext, FBuffer, n);
        }
    }

    // Bits written so far, counting those not yet handed on.
    uint64_t BitCount() const noexcept { return 8 * (FTotal + uint64_t(FOut - FBuffer)) + FCount; }
    uint64_t BytesDrained() const noexcept { return FTotal; }

private:
    static void Append(uint8_t*& out, uint64_t& accumulator, int& filled, uint64_t bits, int count) noexcept {
        accumulator |= bits << filled;
        filled += count;
        Store(out, accumulator);
        const int bytes = filled >> 3;
        out += bytes;
        accumulator = bytes == 0 ? accumulator : accumulator >> (8 * bytes);
        filled &= 7;
    }

    static void Store(uint8_t* to, uint64_t value) noexcept {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(to, &value, 8);
        } else {
            for (int i = 0; i < 8; ++i) to[i] = uint8_t(value >> (8 * i));
        }
    }

    TSink FSink;
    void* FContext;
    uint8_t* FBuffer;
    uint8_t* FOut;
    uint8_t* FFillMark;
    uint64_t FAccumulator = 0;
    int FCount = 0;
    uint64_t FTotal = 0;
};

} // namespace Varno::Common::Deflate
