/*
 * Puts one memory window between a caller and a slower stream, so that small reads and writes
 * seldom reach that stream. The window covers FBufferLength bytes from FBufferPosition; Read and
 * Write move it to FPosition when needed, flushing changed bytes first. FSize and FPosition are
 * the logical state the caller sees, while FStreamSize and FStreamPosition remember the underlying
 * stream's own state, empty meaning it must be asked again. The two may differ until BlockWrite or
 * SyncUnderlying brings them together. Without an underlying stream the data lives in the buffer
 * alone.
 */
#include "foundation/filetools/BufferedStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/core/MessageSink.h"
#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "foundation/strings/Utf16.h"
#include "foundation/structures/BlockMemory.h"

namespace Varno::Common::FileTools {

using Streams::TSeekOrigin;
using Streams::TStream;

TBufferedStream::TBufferedStream(TStream* stream, TStreamOwnership ownership) : FStream(stream), FOwnership(ownership) {
    if (FStream != nullptr) {
        FSize = FStream->GetSize();
        FPosition = FStream->GetPosition();
        FStreamSize = FSize;
        FStreamPosition = FPosition;
    }
}

TBufferedStream::TBufferedStream(std::unique_ptr<TStream> stream)
    : TBufferedStream(stream.get(), TStreamOwnership::soOwned) {
    // Given up only after the delegated constructor has succeeded: if GetSize raises there, this
    // object's destructor does not run and the unique_ptr still deletes the stream.
    stream.release();
}

std::unique_ptr<TBufferedStream> TBufferedStream::OverNewStream(std::unique_ptr<TStream> stream) {
    auto buffered = std::make_unique<TBufferedStream>(nullptr, TStreamOwnership::soOwned);
    buffered->AttachStream(std::move(stream));
    return buffered;
}

TBufferedStream::~TBufferedStream() { ReleaseResources(); }

void TBufferedStream::ReleaseResources() noexcept {
    // Writing back must come before the buffer is freed and the stream deleted. An error is
    // reported as a debug message, because a destructor cannot pass it on.
    if (FFlushOnDestroy && FStream != nullptr) {
        try {
            Flush();
            SyncUnderlying();
        } catch (const std::exception& e) {
            Runtime::SendDebugMessage(2, u"TBufferedStream",
                                      u"Buffered data could not be written back: " +
                                          Strings::Utf8ToUtf16Lenient(e.what()));
        }
    }
    Structures::FreeBlock(FBuffer);
    FBuffer = nullptr;
    FBufferSize = 0;
    FBufferLength = 0;
    FBufferModified = false;
    if (FOwnership == TStreamOwnership::soOwned) delete FStream;
    FStream = nullptr;
}

// The new stream must be empty and at position 0, since both are recorded without asking it.
// FSize, FPosition and the buffer are kept, so bytes already buffered go to this stream at the
// next flush.
void TBufferedStream::AttachStream(std::unique_ptr<TStream> stream) {
    if (FOwnership == TStreamOwnership::soOwned) delete FStream;
    FStream = stream.release();
    FOwnership = TStreamOwnership::soOwned;
    FStreamSize = 0;
    FStreamPosition = 0;
}

int64_t TBufferedStream::StreamSize() {
    if (!FStreamSize) FStreamSize = FStream->GetSize();
    return *FStreamSize;
}

int64_t TBufferedStream::StreamPosition() {
    if (!FStreamPosition) FStreamPosition = FStream->GetPosition();
    return *FStreamPosition;
}

void TBufferedStream::CheckBufferSize(int64_t requested) {
    if (FBufferSize >= requested) return;
    // The request is held between the two limits, then rounded up by doubling from the minimum.
    // With a minimum of 1000 and a request of 5000 the size runs 1000, 2000, 4000, 8000, so it can
    // end above FMaxBufferSize.
    requested = std::max<int64_t>(std::min<int64_t>(requested, FMaxBufferSize), FMinBufferSize);
    if (FBufferSize >= requested) return;
    int64_t size = std::max(FMinBufferSize, 1);
    while (size < requested) size *= 2;
    void* block = size <= std::numeric_limits<int32_t>::max()
                      ? Structures::ReallocateBlock(FBuffer, static_cast<std::size_t>(size))
                      : nullptr;
    if (block == nullptr)
        Raise(EOutOfMemory("Out of memory in buffered stream, CheckBufferSize (BufferSize " + std::to_string(size) +
                           ")."));
    // FBufferLength is left alone, so the window's bytes have to survive the reallocation.
    FBuffer = static_cast<uint8_t*>(block);
    FBufferSize = static_cast<int32_t>(size);
}

void TBufferedStream::EnsureStream() {
    // Reached without a stream when data no longer fits the buffer and has nowhere to go.
    if (FStream == nullptr) Raise(Streams::EStreamError("Buffer overflow."));
}

// Each call on the underlying stream first forgets what it may change, so that
// a failure part-way leaves it to be asked again.
void TBufferedStream::BlockWrite(int64_t position, const void* data, int32_t count) {
    EnsureStream();
    if (StreamPosition() != position) {
        FStreamPosition.reset();
        int64_t reached = FStream->Seek(position, TSeekOrigin::soBeginning);
        // A stream may refuse to seek past its end. To write at 300 in a stream of 100 bytes that
        // stops at 100, it is first enlarged to 300 and then positioned at its new end.
        if (reached != position) {
            FStreamSize.reset();
            FStream->SetSize(position);
            reached = FStream->Seek(0, TSeekOrigin::soEnd);
            FStreamSize = reached;
        }
        FStreamPosition = reached;
    }
    if (count > 0) {
        const int64_t start = StreamPosition();
        const int64_t size = StreamSize();
        FStreamPosition.reset();
        FStreamSize.reset();
        FStream->WriteBuffer(data, count);
        FStreamPosition = start + count;
        FStreamSize = std::max(size, start + count);
    }
    // The underlying stream takes the logical size here, whether larger or smaller: if the write
    // ended at 400 and FSize is 500, it is extended to 500.
    if (StreamSize() != FSize) {
        FStreamSize.reset();
        FStreamPosition.reset(); // a shorter stream may have moved it
        FStream->SetSize(FSize);
        FStreamSize = FSize;
    }
}

void TBufferedStream::BlockRead() {
    FBufferLength = 0;
    // Never reads past the logical end, even where the underlying stream is still longer.
    const int64_t wanted = std::min<int64_t>(FBufferSize, FSize - FBufferPosition);
    if (wanted <= 0) return;
    if (StreamPosition() != FBufferPosition) {
        FStreamPosition.reset();
        FStreamPosition = FStream->Seek(FBufferPosition, TSeekOrigin::soBeginning);
        if (*FStreamPosition != FBufferPosition) return; // a seek failure reads nothing
    }
    FStreamPosition.reset();
    // Read may deliver fewer bytes than asked for, so it is repeated until the window is full or
    // nothing more comes.
    while (FBufferLength < wanted) {
        const int32_t n = FStream->Read(FBuffer + FBufferLength, static_cast<int32_t>(wanted - FBufferLength));
        if (n <= 0) break;
        FBufferLength += n;
    }
    FStreamPosition = FBufferPosition + FBufferLength;
    // The underlying stream may end before the logical size (this stream was
    // made larger and has not written back yet): that part of the stream reads as zeros.
    if (FBufferLength < wanted) {
        std::memset(FBuffer + FBufferLength, 0, static_cast<std::size_t>(wanted - FBufferLength));
        FBufferLength = static_cast<int32_t>(wanted);
    }
}

void TBufferedStream::Flush() {
    // A modified buffer of length 0, as SetSize leaves when it cuts the whole window away, has
    // nothing to write; only the flag is cleared.
    if (FBufferModified && FBufferLength > 0) BlockWrite(FBufferPosition, FBuffer, FBufferLength);
    FBufferModified = false;
}

// Size goes before position: resizing may move the stream's position, and FPosition may lie beyond
// the old end.
void TBufferedStream::SyncUnderlying() {
    if (StreamSize() != FSize) {
        FStreamSize.reset();
        FStreamPosition.reset();
        FStream->SetSize(FSize);
        FStreamSize = FSize;
    }
    if (StreamPosition() != FPosition) {
        FStreamPosition.reset();
        FStreamPosition = FStream->Seek(FPosition, TSeekOrigin::soBeginning);
    }
}

int32_t TBufferedStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || FPosition < 0) return 0;
    // Tries to hold the whole stream in the window; CheckBufferSize caps this at the maximum, and
    // larger streams are read window by window.
    CheckBufferSize(FSize);
    CheckBufferSize(count);
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t copied = 0;
    while (count > 0) {
        const bool outside = FPosition < FBufferPosition || FPosition >= FBufferPosition + FBufferLength;
        if (outside) {
            // Without an underlying stream there is nothing outside the buffer.
            if (FStream == nullptr) break;
            // The flush must precede the new FBufferPosition, because it writes the old bytes at
            // the old position.
            Flush();
            FBufferPosition = FPosition;
            BlockRead();
        }
        const int64_t available = FBufferPosition + FBufferLength - FPosition;
        // Nothing available after a refill means the end of the stream or a failed seek; the bytes
        // copied so far are returned.
        if (available <= 0) break;
        const auto n = static_cast<int32_t>(std::min<int64_t>(count, available));
        std::memcpy(out, FBuffer + (FPosition - FBufferPosition), static_cast<std::size_t>(n));
        out += n;
        count -= n;
        copied += n;
        FPosition += n;
    }
    return copied;
}

int32_t TBufferedStream::Write(const void* buffer, int32_t count) {
    // A write before the start of the stream is refused.
    if (count <= 0 || FPosition < 0) return 0;
    CheckBufferSize(FPosition + count);
    const auto* in = static_cast<const uint8_t*>(buffer);
    int32_t remaining = count;
    while (remaining > 0) {
        // The window is extended only without a gap. With position 100, length 50 and size 64, a
        // write at 150 appends, one at 151 would leave an unset byte, and one at 164 has no room;
        // the last two start a new window.
        if (FPosition < FBufferPosition || FPosition > FBufferPosition + FBufferLength ||
            FPosition >= FBufferPosition + FBufferSize) {
            Flush();
            FBufferPosition = FPosition;
            FBufferLength = 0;
        }
        const auto offset = static_cast<int32_t>(FPosition - FBufferPosition);
        const int32_t n = std::min(remaining, FBufferSize - offset);
        std::memcpy(FBuffer + offset, in, static_cast<std::size_t>(n));
        FBufferModified = true;
        // Overwriting inside the window must not shorten it: 10 bytes at offset 5 of a 50-byte
        // window leave the length at 50.
        FBufferLength = std::max(FBufferLength, offset + n);
        in += n;
        remaining -= n;
        FPosition += n;
        FSize = std::max(FSize, FPosition);
    }
    return count;
}

int64_t TBufferedStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? FPosition : FSize;
    int64_t position;
    if (__builtin_add_overflow(base, offset, &position))
        position = offset > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    // Positions beyond the end are pulled back to FSize, but negative ones are kept, and Read and
    // Write then return 0. With FSize 100, seeking from the end by 20 gives 100 and by -120 gives
    // -20.
    FPosition = std::min(position, FSize);
    return FPosition;
}

void TBufferedStream::SetSize(int64_t newSize) {
    if (newSize < 0) Raise(Streams::EStreamError("Invalid stream size " + std::to_string(newSize) + "."));
    FSize = newSize;
    if (FPosition > newSize) FPosition = newSize;
    // Only a cut into the window touches it. For a window over 100..149, a new size of 120 keeps
    // 20 bytes, while a size of 80 drops them all and moves the empty window to FPosition.
    if (newSize < FBufferPosition + FBufferLength) {
        if (FBufferPosition >= newSize) {
            FBufferLength = 0;
            FBufferPosition = FPosition;
        } else {
            FBufferLength = static_cast<int32_t>(newSize - FBufferPosition);
        }
        if (FBufferModified) Flush();
    }
}

void TBufferedStream::ReleaseBuffer() {
    // Without a stream the buffer holds the only copy of the data, so it has to stay.
    if (FStream == nullptr) return;
    Flush();
    SyncUnderlying();
    Structures::FreeBlock(FBuffer);
    FBuffer = nullptr;
    FBufferSize = 0;
    // Length 0 puts every position outside the window, so the next Read allocates and fills it
    // afresh.
    FBufferLength = 0;
}

} // namespace Varno::Common::FileTools
