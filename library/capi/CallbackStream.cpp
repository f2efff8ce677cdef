/*
 * Lets library code that works on a TStream run over plain C function pointers. Read and Write
 * pass the request on, check or cut the count that comes back and add it to FMoved, which answers
 * position queries when there is no seek callback.
 */
#include "CallbackStream.h"

#include <string>

#include "foundation/core/Raise.h"

namespace Tessera::CApi {

using Varno::Common::Streams::EReadError;
using Varno::Common::Streams::EStreamError;
using Varno::Common::Streams::TSeekOrigin;

int32_t TCallbackStream::Read(void* buffer, int32_t count) {
    if (!FRead || count <= 0) return 0;
    const int64_t read = FRead(FContext, buffer, static_cast<size_t>(count));
    if (read < 0) Raise(EReadError("The caller's stream failed to read."));
    // Checked before FMoved changes, and it also keeps the narrowing to int32_t below in range.
    if (read > count)
        Raise(EReadError("The caller's stream returned " + std::to_string(read) + " bytes for a read of " +
                         std::to_string(count) + "."));
    FMoved += read;
    return static_cast<int32_t>(read);
}

int32_t TCallbackStream::Write(const void* buffer, int32_t count) {
    if (!FWrite || count <= 0) return 0;
    const size_t accepted = FWrite(FContext, buffer, static_cast<size_t>(count));
    // A count above the request is cut to it: 12 reported for a write of 10 counts as 10.
    const int32_t result = accepted > static_cast<size_t>(count) ? count : static_cast<int32_t>(accepted);
    FMoved += result;
    return result;
}

int64_t TCallbackStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (!FSeek) {
        // Offset 0 from the current position moves nothing, so the running count can answer it.
        if (offset == 0 && origin == TSeekOrigin::soCurrent) return FMoved;
        Raise(EStreamError("The caller's stream cannot seek."));
    }
    int64_t position = 0;
    if (FSeek(FContext, offset, static_cast<int>(origin), &position) != 0)
        Raise(EStreamError("The caller's stream failed to seek."));
    return position;
}

int64_t TCallbackStream::GetSize() {
    if (!FSize) return TStream::GetSize();
    int64_t size = 0;
    if (FSize(FContext, &size) != 0) Raise(EStreamError("The caller's stream failed to report its size."));
    return size;
}

} // namespace Tessera::CApi
