#pragma once
// A zlib stream (RFC 1950 around RFC 1951) written from LZ77 tokens that the
// caller already knows, for inputs whose structure gives their matches, such
// as the rows of a scaled picture: no window, no search, no pass over the
// bytes. The caller names every literal and every copy and, at the end, the
// Adler-32 of the bytes they stand for (see Adler32.h for checksums of
// repeated blocks).
//
// Guarantees: the output depends only on the tokens (never on how they are
// split over calls, nor on the platform); blocks are Huffman-coded, fixed or
// dynamic, whichever is shorter. Memory is two 64 KiB buffers, kept per
// thread for the next encoder once one is done. One encoder is used by one
// thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "raster/deflate/Deflate.h"

namespace Varno::Common::Deflate {

// Distance 0: the literal byte Length. Otherwise Length bytes (3 or more, any
// number: split into deflate's matches of at most 258 here), each equal to
// the byte Distance bytes before it.
struct TToken {
    uint32_t Distance;
    uint64_t Length;
};

class TTokenEncoder {
public:
    // sink must not be null (EArgumentError); context is handed to it unchanged.
    TTokenEncoder(TSink sink, void* context);
    ~TTokenEncoder();
    TTokenEncoder(const TTokenEncoder&) = delete;
    TTokenEncoder& operator=(const TTokenEncoder&) = delete;

    // The window: the farthest a copy reaches back.
    static constexpr uint32_t kMaxDistance = 32768;

    void Literal(uint8_t byte);
    void Literals(const uint8_t* bytes, size_t count);
    // Raises EArgumentError unless length >= 3, 1 <= distance <= 32768 and
    // distance <= TotalIn().
    void Copy(uint32_t distance, uint64_t length);
    void Put(const TToken& token);
    void Put(const TToken* tokens, size_t count);
    // Writes the last block and adler as the trailer. Raises Exception when
    // called twice, or after a failure of the sink.
    void Finish(uint32_t adler);

    // Bytes the tokens stand for so far, and bytes handed to the sink.
    uint64_t TotalIn() const noexcept;
    uint64_t TotalOut() const noexcept;

    struct TState;

private:
    void Require() const;
    std::unique_ptr<TState> FState;
};

} // namespace Varno::Common::Deflate
