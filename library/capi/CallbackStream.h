#pragma once
// TCallbackStream: a TStream over a caller's tessera_stream callbacks.

#include "foundation/streams/Stream.h"
#include "tessera.h"

namespace Tessera::CApi {

class TCallbackStream final : public Varno::Common::Streams::TStream {
public:
    explicit TCallbackStream(const tessera_stream& stream) : FStream(stream) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // Without a seek callback only the position itself can be asked for
    // (counted from where writing began).
    int64_t Seek(int64_t offset, Varno::Common::Streams::TSeekOrigin origin) override;
    int64_t GetSize() override;

private:
    tessera_stream FStream;
    int64_t FWritten = 0;
};

} // namespace Tessera::CApi
