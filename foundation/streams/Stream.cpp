/*
 * Builds whole-stream operations on the virtual Read, Write and Seek. ReadBuffer and WriteBuffer
 * loop over partial transfers, and CopyFrom alternates the two through one buffer.
 */
#include "foundation/streams/Stream.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "foundation/core/Raise.h"

namespace Varno::Common::Streams {

namespace {
constexpr int32_t kMaxTransfer = std::numeric_limits<int32_t>::max();
constexpr int64_t kCopyBufferSize = 1 << 20;
} // namespace

int64_t TStream::GetSize() {
    const int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t) { Raise(EStreamError("Stream size cannot be changed")); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        // Read takes a 32-bit count, so 3 GiB is asked for as 2147483647 bytes and then
        // 1073741825, if the first call is served in full.
        const int32_t n = Read(p, static_cast<int32_t>(std::min<int64_t>(count, kMaxTransfer)));
        if (n <= 0) Raise(EReadError("Stream read error"));
        p += n;
        count -= n;
    }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        const int32_t n = Write(p, static_cast<int32_t>(std::min<int64_t>(count, kMaxTransfer)));
        if (n <= 0) Raise(EWriteError("Stream write error"));
        p += n;
        count -= n;
    }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    // A small copy gets a buffer of just its size; 2.5 MiB moves as 1, 1 and 0.5 MiB.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kCopyBufferSize)));
    int64_t copied = 0;
    while (copied < count) {
        const int64_t n = std::min<int64_t>(count - copied, static_cast<int64_t>(buffer.size()));
        // A source that ends early raises here, after the earlier blocks have already been
        // written.
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        copied += n;
    }
    return copied;
}

} // namespace Varno::Common::Streams
