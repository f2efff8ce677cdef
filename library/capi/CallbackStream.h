#pragma once
// TCallbackStream: a TStream over a caller's callbacks, those of a
// tessera_stream (written to) or of a tessera_input_stream (read from).

#include "foundation/streams/Stream.h"
#include "tessera.h"

namespace Tessera::CApi {

class TCallbackStream final : public Varno::Common::Streams::TStream {
public:
    explicit TCallbackStream(const tessera_stream& stream)
        : FContext(stream.context), FWrite(stream.write), FSeek(stream.seek), FSize(stream.size) {}
    // A picture reader also needs the seek callback: it steps back over what
    // it looked at (a stream without one is read into memory first).
    explicit TCallbackStream(const tessera_input_stream& stream)
        : FContext(stream.context), FRead(stream.read), FSeek(stream.seek), FSize(stream.size) {}

    // A negative count from the caller raises EReadError; so does a count
    // beyond what was asked for, which no correct reader returns. 0 without
    // a read callback.
    int32_t Read(void* buffer, int32_t count) override;
    // 0 without a write callback.
    int32_t Write(const void* buffer, int32_t count) override;
    // Without a seek callback only the position itself can be asked for
    // (counted from where writing or reading began).
    int64_t Seek(int64_t offset, Varno::Common::Streams::TSeekOrigin origin) override;
    int64_t GetSize() override;

private:
    void* FContext;
    size_t (*FWrite)(void*, const void*, size_t) = nullptr;
    int64_t (*FRead)(void*, void*, size_t) = nullptr;
    int (*FSeek)(void*, int64_t, int, int64_t*);
    int (*FSize)(void*, int64_t*);
    int64_t FMoved = 0; // bytes written or read
};

} // namespace Tessera::CApi
