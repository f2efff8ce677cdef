#pragma once
// Streaming deflate (RFC 1951) compressor of our own, writing the zlib format
// (RFC 1950) that PNG image data needs, tuned for Sub-filtered rows of
// two-colour pictures, where rows repeat and differ only at module edges. Any
// input is accepted and never grows much beyond the stored-block overhead.
//
// Guarantees: the output depends only on the bytes written, on which of them
// were written as copies (WriteCopy) and on the row length hint (never on how
// the bytes are split over calls, nor on the platform); copies of the row
// above, at the row length, give the output of writing those bytes. Memory
// is bounded (about 0.7 MiB per encoder, allocated once and kept for the next
// encoder when it is done, up to a few spare states); one encoder is used by
// one thread at a time, different encoders are independent and may run on
// different threads.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Varno::Common::Deflate {

// Receives compressed bytes as they are produced. An exception thrown by the
// sink propagates out of Write or Finish and leaves the encoder unusable.
using TSink = void (*)(void* context, const uint8_t* data, size_t size);

class TDeflateEncoder {
public:
    // sink must not be null (EArgumentError); context is handed to it
    // unchanged. Raises EOutOfMemory when the buffers cannot be had.
    TDeflateEncoder(TSink sink, void* context);
    ~TDeflateEncoder();
    TDeflateEncoder(const TDeflateEncoder&) = delete;
    TDeflateEncoder& operator=(const TDeflateEncoder&) = delete;

    // Hint for image data: the length of one filtered row (1 + 3 × width for
    // truecolour), tried first as match distance. 0 switches the hint off;
    // lengths beyond the 32 KiB window are ignored.
    void SetRowLength(size_t rowLength);
    // Appends size bytes; may be called row by row. Raises EArgumentError for
    // a null data pointer with a non-zero size, Exception after Finish.
    void Write(const uint8_t* data, size_t size);
    // Appends size bytes, each equal to the byte distance bytes before it (an
    // LZ77 copy: size may exceed distance), such as an image row equal to the
    // row above. Such bytes cost neither a match search nor a checksum pass:
    // they become matches at that distance, and their Adler-32 is computed
    // from the repeated bytes' sums. Raises EArgumentError unless 1 <=
    // distance <= kMaxCopyDistance and distance <= TotalIn(); Exception after Finish.
    void WriteCopy(size_t distance, size_t size);
    // The window: the farthest a copy (or any match) reaches back.
    static constexpr size_t kMaxCopyDistance = 32768;
    // Writes the last block and the Adler-32 trailer and hands every pending
    // byte to the sink. Raises Exception when called twice.
    void Finish();

    // Bytes given to Write so far, and bytes handed to the sink so far.
    uint64_t TotalIn() const noexcept;
    uint64_t TotalOut() const noexcept;

    struct TState;
    // Frees the states kept for reuse (also done at exit).
    static void FreeSpareStates() noexcept;

private:
    static std::unique_ptr<TState> TakeState();
    static void GiveState(std::unique_ptr<TState> state) noexcept;

    std::unique_ptr<TState> FState;
};

} // namespace Varno::Common::Deflate
