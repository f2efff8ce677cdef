/*
 * Passes writes, seeks and size queries on to the caller's C callbacks; reading yields nothing. A
 * failed seek or size query raises EStreamError, while a short write shows only in the returned
 * count.
 */
#include "CallbackStream.h"

#include "foundation/core/Raise.h"

namespace Tessera::CApi {

using Varno::Common::Streams::EStreamError;
using Varno::Common::Streams::TSeekOrigin;

int32_t TCallbackStream::Read(void*, int32_t) { return 0; }

int32_t TCallbackStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    const size_t accepted = FStream.write(FStream.context, buffer, static_cast<size_t>(count));
    // A callback that claims more than it was offered is held to count: 150 returned for 100 bytes
    // counts as 100.
    const int32_t result = accepted > static_cast<size_t>(count) ? count : static_cast<int32_t>(accepted);
    FWritten += result;
    return result;
}

int64_t TCallbackStream::Seek(int64_t offset, TSeekOrigin origin) {
    // FWritten stands in for the position only while there is no seek callback.
    if (!FStream.seek) {
        if (offset == 0 && origin == TSeekOrigin::soCurrent) return FWritten;
        Raise(EStreamError("The caller's stream cannot seek."));
    }
    int64_t position = 0;
    if (FStream.seek(FStream.context, offset, static_cast<int>(origin), &position) != 0)
        Raise(EStreamError("The caller's stream failed to seek."));
    return position;
}

int64_t TCallbackStream::GetSize() {
    if (!FStream.size) return TStream::GetSize();
    int64_t size = 0;
    if (FStream.size(FStream.context, &size) != 0)
        Raise(EStreamError("The caller's stream failed to report its size."));
    return size;
}

} // namespace Tessera::CApi
