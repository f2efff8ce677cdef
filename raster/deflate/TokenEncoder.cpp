/*
 * Turns literal and copy tokens into a zlib stream without looking at the copied bytes. The
 * constructor writes the zlib header, then Literals and Put gather symbols in the state, which go
 * out as a Huffman block whenever another symbol finds them full. Finish has to come last: it
 * writes the remaining symbols as the final block, then the caller's Adler-32. The running TotalIn
 * limits how far back a copy may reach, and a failed write marks the state broken, after which
 * writing is refused.
 */
#include "raster/deflate/TokenEncoder.h"

#include <string>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "raster/deflate/BlockWriter.h"
#include "raster/deflate/CodedOutput.h"
#include "raster/deflate/ZlibFrame.h"

namespace Varno::Common::Deflate {

namespace {
constexpr size_t kMaxBlockSymbols = size_t(16) << 10;
constexpr size_t kOutputCapacity = size_t(64) << 10;

[[noreturn]] void RefuseCopy(uint32_t distance, uint64_t length) {
    Raise(EArgumentError("Deflate copy of " + std::to_string(length) + " bytes at distance " +
                         std::to_string(distance) + " is outside the window"));
}
} // namespace

struct TTokenEncoder::TState : TCodedOutput {
    TState() : TCodedOutput(kMaxBlockSymbols, kOutputCapacity) {}

    // A spare state may come from an encoder that failed or was abandoned, so leftover symbols,
    // the count and both flags must be cleared here.
    void Reset(TSink sink, void* context) noexcept {
        Writer.Reset(sink, context);
        Symbols.Clear();
        TotalIn = 0;
        Finished = Broken = false;
    }

    // The block's bytes were never laid out: no stored form.
    void EmitBlock(bool final) {
        WriteBlock(Writer, Symbols, nullptr, 0, final);
        Symbols.Clear();
    }

    // Emits only when another symbol is about to be added, so a block that is exactly full at the
    // end is left for Finish to write as the final one. Block boundaries follow the symbol count,
    // not the calls.
    void MakeRoom() {
        if (Symbols.Full()) EmitBlock(false);
    }

    void AddCopy(uint32_t distance, uint64_t length) {
        if (distance < 1 || distance > kMaxDistance || distance > TotalIn || length < kMinMatch)
            RefuseCopy(distance, length);
        TotalIn += length;
        // Matches of 258; a rest of 1 or 2 takes 3 from the last of them.
        constexpr uint32_t kMax = kMaxMatch, kMin = kMinMatch;
        uint64_t whole = length / kMax;
        const auto rest = uint32_t(length % kMax);
        const bool borrow = rest != 0 && rest < kMin; // then whole >= 1, as length >= 3
        if (borrow) --whole;
        while (whole > 0) {
            MakeRoom();
            const size_t room = Symbols.Capacity - Symbols.Count;
            const size_t n = whole < room ? size_t(whole) : room;
            Symbols.AddMatches(kMax, distance, n);
            whole -= n;
        }
        // For length 517, whole is 2 and rest 1: one whole match is given back, so 258 is followed
        // by 258 + 1 - 3 = 256 and then 3. A zero entry means there is nothing to add.
        const uint32_t last[2] = {borrow ? kMax + rest - kMin : rest, borrow ? kMin : 0};
        for (const uint32_t n : last) {
            if (n == 0) continue;
            MakeRoom();
            Symbols.AddMatch(n, distance);
        }
    }

    uint64_t TotalIn = 0;
    bool Finished = false;
    bool Broken = false;
};

namespace {
// The state of this thread's last encoder: warm buffers for the next one.
thread_local std::unique_ptr<TTokenEncoder::TState> tSpare;
} // namespace

TTokenEncoder::TTokenEncoder(TSink sink, void* context) {
    if (sink == nullptr) Raise(EArgumentError("Deflate encoder needs a sink for its output"));
    // The null check comes first so that a refused sink leaves the spare in place. A second
    // encoder alive on the same thread finds tSpare empty and gets a state of its own.
    FState = tSpare ? std::move(tSpare) : std::make_unique<TState>();
    FState->Reset(sink, context);
    PutZlibHeader(FState->Writer);
}

// Does not finish the stream: without Finish, pending symbols are dropped and no trailer is
// written. The state replaces any spare left by an encoder destroyed earlier on this thread.
TTokenEncoder::~TTokenEncoder() { tSpare = std::move(FState); }

void TTokenEncoder::Require() const {
    if (FState->Finished || FState->Broken)
        Raise(Exception(FState->Broken ? "Deflate stream is unusable after a failed write"
                                       : "Deflate stream written after it was finished"));
}

void TTokenEncoder::Literal(uint8_t byte) { Literals(&byte, 1); }

void TTokenEncoder::Literals(const uint8_t* bytes, size_t count) {
    Require();
    TState& s = *FState;
    s.TotalIn += count;
    try {
        while (count > 0) {
            s.MakeRoom();
            const size_t room = s.Symbols.Capacity - s.Symbols.Count;
            const size_t n = count < room ? count : room;
            for (size_t i = 0; i < n; ++i) s.Symbols.AddLiteral(bytes[i]);
            bytes += n;
            count -= n;
        }
    } catch (...) {
        s.Broken = true;
        throw;
    }
}

void TTokenEncoder::Copy(uint32_t distance, uint64_t length) {
    if (distance == 0) RefuseCopy(distance, length); // a token of distance 0 is a literal
    Put(TToken{distance, length});
}

void TTokenEncoder::Put(const TToken& token) { Put(&token, 1); }

void TTokenEncoder::Put(const TToken* tokens, size_t count) {
    Require();
    TState& s = *FState;
    try {
        // Tokens take effect one by one: when a copy is refused, those before it in the array stay
        // in the stream.
        for (size_t i = 0; i < count; ++i) {
            const TToken& token = tokens[i];
            if (token.Distance == 0) {
                s.MakeRoom();
                s.Symbols.AddLiteral(uint8_t(token.Length));
                ++s.TotalIn;
            } else {
                s.AddCopy(token.Distance, token.Length);
            }
        }
    } catch (const EArgumentError&) {
        throw; // a refused copy leaves the stream as it was
    } catch (...) {
        s.Broken = true;
        throw;
    }
}

void TTokenEncoder::Finish(uint32_t adler) {
    TState& s = *FState;
    if (s.Finished || s.Broken)
        Raise(
            Exception(s.Broken ? "Deflate stream is unusable after a failed write" : "Deflate stream finished twice"));
    try {
        s.EmitBlock(true);
        PutZlibTrailer(s.Writer, adler);
        s.Finished = true;
    } catch (...) {
        s.Broken = true;
        throw;
    }
}

uint64_t TTokenEncoder::TotalIn() const noexcept { return FState->TotalIn; }

// Symbols still waiting for their block are not counted, so the full size is known only after
// Finish.
uint64_t TTokenEncoder::TotalOut() const noexcept { return FState->Writer.BytesDrained(); }

} // namespace Varno::Common::Deflate
