#pragma once
// TBufferedStream: a stream that reads and writes another stream through one
// growing buffer (MinBufferSize doubled as needed, at most MaxBufferSize), so
// that small reads and writes do not reach the underlying stream.
//
// Position and size are the buffered stream's own (FPosition, FSize); the
// underlying stream catches up on a flush, on ReleaseBuffer and, with
// FlushOnDestroy, on destruction. A seek cannot go past the size. Without an
// underlying stream the buffer is all there is: data that has to leave it
// raises "Buffer overflow." unless a subclass supplies a stream (EnsureStream).
// One thread at a time.
//
// While attached, the underlying stream is moved and resized only through
// this stream, so where it was left is remembered rather than asked again: a
// stream written from start to end costs its writes and nothing else (no
// seeks, no size queries), which keeps a file behind a buffer at one system
// call per block.

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/streams/Stream.h"

namespace Varno::Common::FileTools {

enum class TStreamOwnership { soReference, soOwned };

class TBufferedStream : public Streams::TStream {
public:
    // stream may be null (no underlying stream yet); with soOwned it is freed with this object.
    TBufferedStream(Streams::TStream* stream, TStreamOwnership ownership);
    explicit TBufferedStream(std::unique_ptr<Streams::TStream> stream);
    // Takes over stream, one just created (empty, at position 0): neither its
    // size nor its position is asked.
    static std::unique_ptr<TBufferedStream> OverNewStream(std::unique_ptr<Streams::TStream> stream);
    // With FlushOnDestroy and an underlying stream: flushes and sets its size
    // and position; a failure there cannot be raised from a destructor and is
    // reported as a debug message (call ReleaseBuffer first to see it raised).
    ~TBufferedStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, Streams::TSeekOrigin origin) override;
    int64_t GetSize() override { return FSize; }
    void SetSize(int64_t newSize) override;

    // With an underlying stream: flushes, brings its size and position to
    // this stream's, and frees the buffer. Without one: nothing.
    void ReleaseBuffer();

    int32_t GetMinBufferSize() const noexcept { return FMinBufferSize; }
    void SetMinBufferSize(int32_t value) noexcept { FMinBufferSize = value; }
    int32_t GetMaxBufferSize() const noexcept { return FMaxBufferSize; }
    // 0 is outside the contract.
    void SetMaxBufferSize(int32_t value) noexcept { FMaxBufferSize = value; }
    bool GetFlushOnDestroy() const noexcept { return FFlushOnDestroy; }
    void SetFlushOnDestroy(bool value) noexcept { FFlushOnDestroy = value; }
    // The allocated buffer size (0 without a buffer).
    int32_t GetBufferSize() const noexcept { return FBufferSize; }
    Streams::TStream* GetStream() const noexcept { return FStream; }

protected:
    // Grows the buffer towards requested (clamped to Min/MaxBufferSize),
    // keeping its contents; raises EOutOfMemory "Out of memory in buffered
    // stream, CheckBufferSize (BufferSize %d)." and keeps the old buffer.
    void CheckBufferSize(int64_t requested);
    // Makes sure an underlying stream exists; raises "Buffer overflow." here.
    virtual void EnsureStream();
    // Writes count bytes at position of the underlying stream, then gives it this stream's size.
    void BlockWrite(int64_t position, const void* data, int32_t count);
    // Fills the buffer at FBufferPosition from the underlying stream.
    void BlockRead();
    // Writes a modified buffer back.
    void Flush();
    // The underlying stream, taken over with ownership (for EnsureStream): one
    // just created, empty and at position 0.
    void AttachStream(std::unique_ptr<Streams::TStream> stream);
    // What destruction does, for subclasses that must end it early (idempotent).
    void ReleaseResources() noexcept;

private:
    void SyncUnderlying();
    // The underlying stream's size and position as this stream left them (asked when unknown).
    int64_t StreamSize();
    int64_t StreamPosition();

    Streams::TStream* FStream = nullptr;
    TStreamOwnership FOwnership = TStreamOwnership::soReference;
    int64_t FPosition = 0;
    int64_t FSize = 0;
    uint8_t* FBuffer = nullptr;
    int32_t FBufferSize = 0;
    int64_t FBufferPosition = 0;
    int32_t FBufferLength = 0;
    bool FBufferModified = false;
    bool FFlushOnDestroy = true;
    int32_t FMinBufferSize = 1024;
    int32_t FMaxBufferSize = 0x400000;
    // Where the underlying stream stands; unknown after a call that failed part-way.
    std::optional<int64_t> FStreamPosition;
    std::optional<int64_t> FStreamSize;
};

} // namespace Varno::Common::FileTools
