#include "raster/deflate/Deflate.h"

#include "foundation/core/Exception.h"
#include "raster/deflate/Adler32.h"
#include "raster/deflate/BitWriter.h"
#include "raster/deflate/BlockWriter.h"
#include "raster/deflate/MatchFinder.h"

#include <atomic>
#include <cstring>
#include <new>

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

// CM 8 (deflate), CINFO 7 (32 KiB window), FLEVEL 1 (fast), FCHECK making the pair a multiple of 31.
constexpr uint8_t kZlibFormatHeader[2] = {0x78, 0x5E};

} // namespace

struct TDeflateEncoder::TState {
    TState()
        : Window(new uint8_t[kWindowCapacity]), SymbolData(new uint32_t[kMaxBlockSymbols]),
          Output(new uint8_t[kOutputCapacity]), Writer(nullptr, nullptr, Output.get(), kOutputCapacity) {
        Symbols.Data = SymbolData.get();
        Symbols.Capacity = kMaxBlockSymbols;
    }

    // Makes the state that of a new stream; everything but the buffers is forgotten.
    void Reset(TSink sink, void* context) noexcept {
        Writer.Reset(sink, context);
        Matcher.Clear();
        Symbols.Clear();
        Fill = Done = BlockStart = 0;
        Base = TMatchFinder::kStreamStart;
        Adler = 1;
        TotalIn = 0;
        Finished = Broken = false;
    }

    std::unique_ptr<uint8_t[]> Window;
    std::unique_ptr<uint32_t[]> SymbolData;
    std::unique_ptr<uint8_t[]> Output;
    TBitWriter Writer;
    TMatchFinder Matcher;
    TBlockSymbols Symbols;
    size_t Fill = 0;       // bytes in the window
    size_t Done = 0;       // bytes of the window already turned into symbols
    size_t BlockStart = 0; // window offset of the first byte of the pending block
    uint32_t Base = 0;     // stream offset of Window[0] (moved down now and then, see Slide)
    uint32_t Adler = 1;
    uint64_t TotalIn = 0;
    bool Finished = false;
    bool Broken = false;

    void EmitBlock(bool final) {
        WriteBlock(Writer, Symbols, Window.get() + BlockStart, Done - BlockStart, final);
        Symbols.Clear();
        BlockStart = Done;
    }

    // Turns the window's new bytes into blocks; the last one is final when asked.
    void Compress(bool final) {
        // The checksum is taken here, over a whole fill, rather than per Write call.
        Adler = Adler32(Adler, Window.get() + Done, Fill - Done);
        while (Done < Fill) {
            Done = Matcher.Run(Window.get(), Done, Fill, Base, Symbols);
            if (Symbols.Full())
                EmitBlock(false);
        }
        if (final || Symbols.Count > 0)
            EmitBlock(final);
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
        if (TState* state = slot.exchange(nullptr, std::memory_order_acquire))
            return std::unique_ptr<TState>(state);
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
    for (auto& slot : gSpare)
        delete slot.exchange(nullptr, std::memory_order_acquire);
}

TSpareStates::~TSpareStates() { TDeflateEncoder::FreeSpareStates(); }

TDeflateEncoder::TDeflateEncoder(TSink sink, void* context) {
    if (sink == nullptr)
        throw EArgumentError("Deflate encoder needs a sink for its output");
    try {
        FState = TakeState();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Not enough memory for the deflate encoder's buffers");
    }
    FState->Reset(sink, context);
    FState->Writer.Put(kZlibFormatHeader[0] | kZlibFormatHeader[1] << 8, 16);
}

TDeflateEncoder::~TDeflateEncoder() { GiveState(std::move(FState)); }

void TDeflateEncoder::SetRowLength(size_t rowLength) { FState->Matcher.SetRowDistance(rowLength); }

void TDeflateEncoder::Write(const uint8_t* data, size_t size) {
    TState& s = *FState;
    if (s.Finished || s.Broken)
        throw Exception(s.Broken ? "Deflate stream is unusable after a failed write"
                                 : "Deflate stream written after it was finished");
    if (size == 0)
        return;
    if (data == nullptr)
        throw EArgumentError("Deflate input is a null pointer");
    s.TotalIn += size;
    try {
        while (size > 0) {
            const size_t room = kWindowCapacity - s.Fill;
            const size_t n = size < room ? size : room;
            std::memcpy(s.Window.get() + s.Fill, data, n);
            s.Fill += n;
            data += n;
            size -= n;
            if (s.Fill == kWindowCapacity) {
                s.Compress(false);
                s.Slide();
            }
        }
    } catch (...) {
        s.Broken = true;
        throw;
    }
}

void TDeflateEncoder::Finish() {
    TState& s = *FState;
    if (s.Finished || s.Broken)
        throw Exception(s.Broken ? "Deflate stream is unusable after a failed write"
                                 : "Deflate stream finished twice");
    try {
        s.Compress(true);
        s.Writer.AlignToByte();
        const uint32_t a = s.Adler;
        s.Writer.Put((a >> 24) | ((a >> 8) & 0xFF00) | ((a << 8) & 0xFF0000) | ((a << 24) & 0xFF000000u), 32);
        s.Writer.Drain();
        s.Finished = true;
    } catch (...) {
        s.Broken = true;
        throw;
    }
}

uint64_t TDeflateEncoder::TotalIn() const noexcept { return FState->TotalIn; }

uint64_t TDeflateEncoder::TotalOut() const noexcept { return FState->Writer.BytesDrained(); }

} // namespace Varno::Common::Deflate
