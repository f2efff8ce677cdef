#include "raster/deflate/Deflate.h"

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "raster/deflate/Adler32.h"
#include "raster/deflate/BitWriter.h"
#include "raster/deflate/BlockWriter.h"
#include "raster/deflate/CodedOutput.h"
#include "raster/deflate/MatchFinder.h"
#include "raster/deflate/ZlibFrame.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

namespace Varno::Common::Deflate {

namespace {

// Input is gathered in a window: 32 KiB of history the matches may reach
// back into, then this much new input, compressed when the window is full.
// A block never spans two fills, so its bytes are at hand for the stored form.
constexpr size_t kInputSize = size_t(256) << 10;
constexpr size_t kWindowCapacity = kWindowSize + kInputSize;
constexpr size_t kMaxBlockSymbols = size_t(32) << 10;
constexpr size_t kOutputCapacity = size_t(64) << 10;
constexpr uint32_t kRebaseAt = 0x80000000u;
// Copies remembered per fill; further ones are written out and searched like written bytes.
constexpr size_t kMaxCopies = 1024;
// Of a long copy only what the match finder may read goes into the window:
// its first bytes, which a search before the copy (with its lazy look and the
// positions it inserts, then a match from one of those) reads up to about
// 550 bytes into, and its last bytes, as far back as a later search reaches
// (a window) plus the last whole match before them and its inserts.
constexpr size_t kCopyHead = 1024;
constexpr size_t kCopyTail = kWindowSize + 1024;

// Bytes [Start, End) of the window equal the bytes Distance before them.
// [HoleStart, HoleEnd) of them are not written yet (see kCopyHead).
struct TCopy {
    uint32_t Start;
    uint32_t End;
    uint32_t Distance;
    uint32_t HoleStart;
    uint32_t HoleEnd;
};

// Writes window[from, to) of a copy that starts at start: the repeated
// bytes, phase by phase, from the distance bytes before start.
void FillCopy(uint8_t* window, size_t start, size_t distance, size_t from, size_t to) noexcept {
    const uint8_t* period = window + start - distance;
    size_t phase = (from - start) % distance;
    while (from < to) {
        const size_t n = distance - phase < to - from ? distance - phase : to - from;
        std::memcpy(window + from, period + phase, n);
        from += n;
        phase = 0;
    }
}

} // namespace

struct TDeflateEncoder::TState : TCodedOutput {
    TState() : TCodedOutput(kMaxBlockSymbols, kOutputCapacity), Window(new uint8_t[kWindowCapacity]) {}

    // Makes the state that of a new stream; everything but the buffers is forgotten.
    void Reset(TSink sink, void* context) noexcept {
        Writer.Reset(sink, context);
        // The new stream's offsets start more than a window beyond every offset
        // the last one stored: no hash head or link can reach back to it, so
        // the table needs no clearing and the output is that of a clear one.
        // They keep the low bits of a first stream's, which choose the
        // positions searched in incompressible stretches.
        constexpr uint64_t kAlign = TMatchFinder::kStreamStart;
        const uint64_t next = (uint64_t(Base) + Fill + kWindowSize + kAlign - 1) / kAlign * kAlign;
        if (next < TMatchFinder::kStreamStart || next >= kRebaseAt) {
            Matcher.Clear();
            Base = TMatchFinder::kStreamStart;
        } else {
            Matcher.SetRowDistance(0);
            Base = uint32_t(next);
        }
        Symbols.Clear();
        Fill = Done = BlockStart = 0;
        CopyCount = 0;
        CopyOpen = false;
        Adler = 1;
        TotalIn = 0;
        Finished = Broken = false;
    }

    std::unique_ptr<uint8_t[]> Window;
    TMatchFinder Matcher;
    size_t Fill = 0;          // bytes in the window
    size_t Done = 0;          // bytes of the window already turned into symbols
    size_t BlockStart = 0;    // window offset of the first byte of the pending block
    uint32_t Base = 0;        // stream offset of Window[0] (moved down now and then, see Slide)
    TCopy Copies[kMaxCopies]; // the copies among the bytes not yet compressed, in order
    size_t CopyCount = 0;
    bool CopyOpen = false; // the last copy may still grow; its end is not written yet
    uint32_t Adler = 1;
    uint64_t TotalIn = 0;
    bool Finished = false;
    bool Broken = false;

    void EmitBlock(bool final) {
        WriteBlock(Writer, Symbols, Window.get() + BlockStart, Done - BlockStart, final, &TState::FillHoles, this);
        Symbols.Clear();
        BlockStart = Done;
    }

    // Before a stored block: the bytes of the copies that were left out.
    static void FillHoles(void* context) noexcept {
        TState& s = *static_cast<TState*>(context);
        for (size_t i = 0; i < s.CopyCount; ++i) {
            TCopy& copy = s.Copies[i];
            FillCopy(s.Window.get(), copy.Start, copy.Distance, copy.HoleStart, copy.HoleEnd);
            copy.HoleStart = copy.HoleEnd;
        }
    }

    // Appends size bytes that repeat the distance bytes before them, as a
    // copy (the last one grows when it has the same distance) or, when no
    // more copies can be remembered, written out.
    void AppendCopy(size_t distance, size_t size) noexcept {
        const auto d = uint32_t(distance);
        if (!(CopyOpen && Copies[CopyCount - 1].Distance == d)) {
            CloseCopy();
            if (CopyCount == kMaxCopies) {
                FillCopy(Window.get(), Fill, distance, Fill, Fill + size);
                Fill += size;
                return;
            }
            Copies[CopyCount++] = {uint32_t(Fill), uint32_t(Fill), d, 0, 0};
            CopyOpen = true;
        }
        TCopy& copy = Copies[CopyCount - 1];
        const size_t headEnd = copy.Start + kCopyHead;
        if (Fill < headEnd)
            FillCopy(Window.get(), copy.Start, distance, Fill, Fill + size < headEnd ? Fill + size : headEnd);
        Fill += size;
        copy.End = uint32_t(Fill);
    }

    // Writes the end of the open copy; what lies between its head and end stays a hole.
    void CloseCopy() noexcept {
        if (!CopyOpen) return;
        CopyOpen = false;
        TCopy& copy = Copies[CopyCount - 1];
        const size_t headEnd = copy.Start + kCopyHead;
        size_t tail = copy.End > kCopyTail ? copy.End - kCopyTail : 0;
        if (tail < headEnd) tail = headEnd;
        if (tail < copy.End) FillCopy(Window.get(), copy.Start, copy.Distance, tail, copy.End);
        copy.HoleStart = uint32_t(headEnd < tail ? headEnd : tail);
        copy.HoleEnd = uint32_t(tail < copy.End ? tail : copy.HoleStart);
    }

    // The checksum over the new bytes, taken here, over a whole fill, rather
    // than per call. A copy counts by its period's sums (the distance bytes
    // before it; never by its own bytes, which may not be written); when the
    // period is among the new bytes, the same sums count it too.
    void ChecksumNewBytes() noexcept {
        const uint8_t* window = Window.get();
        size_t at = Done;
        for (size_t i = 0; i < CopyCount; ++i) {
            const TCopy& copy = Copies[i];
            const size_t size = copy.End - copy.Start, distance = copy.Distance;
            const size_t periodStart = copy.Start - distance;
            uint32_t sums;
            if (periodStart >= at) {
                // One pass over the period: its own sums follow from the
                // checksum before and after it.
                const uint32_t before = Adler32(Adler, window + at, periodStart - at);
                Adler = Adler32(before, window + periodStart, distance);
                sums = Adler32SumsBetween(before, Adler, distance);
            } else {
                Adler = Adler32(Adler, window + at, copy.Start - at);
                sums = Adler32(0, window + periodStart, distance);
            }
            Adler = Adler32OfRepeats(Adler, sums, distance, size / distance);
            // The rest of the last period: the same bytes as the period's first ones.
            Adler = Adler32(Adler, window + periodStart, size % distance);
            at = copy.End;
        }
        Adler = Adler32(Adler, window + at, Fill - at);
    }

    // Turns the window's new bytes into blocks; the last one is final when asked.
    void Compress(bool final) {
        CloseCopy();
        ChecksumNewBytes();
        const uint8_t* window = Window.get();
        size_t next = 0; // the first copy not yet passed
        while (Done < Fill) {
            while (next < CopyCount && Copies[next].End <= Done) ++next;
            if (next < CopyCount && Copies[next].Start <= Done) {
                // Inside a copy: whole matches at its distance, the rest by search.
                const TCopy& copy = Copies[next++];
                Done = Matcher.RunCopy(window, Done, copy.End, Fill, copy.Distance, Base, Symbols);
                if (Symbols.Full()) {
                    EmitBlock(false);
                    --next; // the copy may go on
                }
                continue;
            }
            const size_t stop = next < CopyCount ? Copies[next].Start : Fill;
            Done = Matcher.Run(window, Done, stop, Fill, Base, Symbols);
            if (Symbols.Full()) EmitBlock(false);
        }
        if (final || Symbols.Count > 0) EmitBlock(final);
        CopyCount = 0;
    }

    // Keeps the last 32 KiB as history for the next fill.
    void Slide() {
        const size_t shift = Fill - kWindowSize;
        std::memmove(Window.get(), Window.get() + shift, kWindowSize);
        Base += uint32_t(shift);
        Fill = Done = BlockStart = kWindowSize;
        // Past 2 GiB the offsets move back down, long before they could wrap.
        if (Base >= kRebaseAt) {
            Matcher.Rebase(Base - TMatchFinder::kStreamStart);
            Base = TMatchFinder::kStreamStart;
        }
    }

    void RequireWritable() const {
        if (Finished || Broken)
            Raise(Exception(Broken ? "Deflate stream is unusable after a failed write"
                                   : "Deflate stream written after it was finished"));
    }

    // Puts size bytes into the window, at most what fits at a time, through
    // append(count); a full window is compressed and slid. A failure leaves
    // the stream unusable.
    template <class Append>
    void Feed(size_t size, Append&& append) {
        try {
            while (size > 0) {
                const size_t room = kWindowCapacity - Fill;
                const size_t n = size < room ? size : room;
                append(n);
                size -= n;
                if (Fill == kWindowCapacity) {
                    Compress(false);
                    Slide();
                }
            }
        } catch (...) {
            Broken = true;
            throw;
        }
    }
};

namespace {

// A few states of finished encoders are kept for the next ones: their
// buffers are warm, so a small picture costs no page faults. The slots are
// constant-initialised and never destroyed; TSpareStates frees what is left
// at exit.
constexpr int kSpareSlots = 8;
constinit std::atomic<TDeflateEncoder::TState*> gSpare[kSpareSlots] = {};

struct TSpareStates {
    ~TSpareStates();
} gSpareOwner;

} // namespace

std::unique_ptr<TDeflateEncoder::TState> TDeflateEncoder::TakeState() {
    for (auto& slot : gSpare)
        if (TState* state = slot.exchange(nullptr, std::memory_order_acquire)) return std::unique_ptr<TState>(state);
    return std::make_unique<TState>();
}

void TDeflateEncoder::GiveState(std::unique_ptr<TState> state) noexcept {
    for (auto& slot : gSpare) {
        TState* expected = nullptr;
        if (slot.compare_exchange_strong(expected, state.get(), std::memory_order_release)) {
            state.release();
            return;
        }
    }
}

void TDeflateEncoder::FreeSpareStates() noexcept {
    for (auto& slot : gSpare) delete slot.exchange(nullptr, std::memory_order_acquire);
}

TSpareStates::~TSpareStates() { TDeflateEncoder::FreeSpareStates(); }

TDeflateEncoder::TDeflateEncoder(TSink sink, void* context) {
    if (sink == nullptr) Raise(EArgumentError("Deflate encoder needs a sink for its output"));
    try {
        FState = TakeState();
    } catch (const std::bad_alloc&) {
        Raise(EOutOfMemory("Not enough memory for the deflate encoder's buffers"));
    }
    FState->Reset(sink, context);
    PutZlibHeader(FState->Writer);
}

TDeflateEncoder::~TDeflateEncoder() { GiveState(std::move(FState)); }

void TDeflateEncoder::SetRowLength(size_t rowLength) { FState->Matcher.SetRowDistance(rowLength); }

void TDeflateEncoder::Write(const uint8_t* data, size_t size) {
    TState& s = *FState;
    s.RequireWritable();
    if (size == 0) return;
    if (data == nullptr) Raise(EArgumentError("Deflate input is a null pointer"));
    s.TotalIn += size;
    s.CloseCopy(); // the new bytes follow it
    s.Feed(size, [&](size_t n) {
        std::memcpy(s.Window.get() + s.Fill, data, n);
        s.Fill += n;
        data += n;
    });
}

void TDeflateEncoder::Finish() {
    TState& s = *FState;
    if (s.Finished || s.Broken)
        Raise(
            Exception(s.Broken ? "Deflate stream is unusable after a failed write" : "Deflate stream finished twice"));
    try {
        s.Compress(true);
        PutZlibTrailer(s.Writer, s.Adler);
        s.Finished = true;
    } catch (...) {
        s.Broken = true;
        throw;
    }
}

void TDeflateEncoder::WriteCopy(size_t distance, size_t size) {
    TState& s = *FState;
    s.RequireWritable();
    static_assert(kMaxCopyDistance == kWindowSize);
    if (distance < 1 || distance > kMaxCopyDistance || distance > s.TotalIn)
        Raise(EArgumentError("Deflate copy distance " + std::to_string(distance) + " is outside the window"));
    s.TotalIn += size;
    s.Feed(size, [&](size_t n) { s.AppendCopy(distance, n); });
}

uint64_t TDeflateEncoder::TotalIn() const noexcept { return FState->TotalIn; }

uint64_t TDeflateEncoder::TotalOut() const noexcept { return FState->Writer.BytesDrained(); }

} // namespace Varno::Common::Deflate
