/*
 * Puts the library's stream interface over a COM IStream. Failed calls surface as exceptions
 * through OleCheck, while short transfers come back as byte counts. Writes and size changes update
 * a modified flag that the destructor hands to the optional notification.
 */
#include "generator/com/OleStream.h"

#include "foundation/core/Raise.h"
#include "generator/com/OleError.h"

namespace QRCodeGenerator::Com {

using Varno::Common::Exception;
using Varno::Common::OleCheck;
using Varno::Common::Raise;
using Varno::Common::Streams::TSeekOrigin;

// The message uses FName because name has already been moved from.
TOleStream::TOleStream(std::string name, IStream* oleStream) : FStream(oleStream), FName(std::move(name)) {
    if (oleStream == nullptr) Raise(Exception("TOleStream.Create: Stream \"" + FName + "\" is not specified."));
}

TOleStream::~TOleStream() {
    // Members outlive this body, so the callback can still use the stream; FStream drops its
    // reference afterwards.
    if (FDestroyNotification) {
        try {
            FDestroyNotification(*this, FModified);
        } catch (...) {
            // A destructor must not throw; the notification's failure is its own.
        }
    }
}

int64_t TOleStream::GetSize() {
    STATSTG status{};
    // Without this flag Stat would allocate a name that the caller has to free.
    OleCheck(FStream->Stat(&status, STATFLAG_NONAME));
    return static_cast<int64_t>(status.cbSize.QuadPart);
}

void TOleStream::SetSize(int64_t newSize) {
    // An unchanged size does not count as a modification.
    if (GetSize() == newSize) return;
    ULARGE_INTEGER size;
    size.QuadPart = static_cast<ULONGLONG>(newSize);
    OleCheck(FStream->SetSize(size));
    FModified = true;
}

int32_t TOleStream::Read(void* buffer, int32_t count) {
    // Cast to ULONG, a count of -1 would ask for 4294967295 bytes.
    if (count <= 0) return 0;
    ULONG done = 0;
    OleCheck(FStream->Read(buffer, static_cast<ULONG>(count), &done));
    return static_cast<int32_t>(done);
}

int32_t TOleStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    ULONG done = 0;
    OleCheck(FStream->Write(buffer, static_cast<ULONG>(count), &done));
    FModified = done > 0;
    return static_cast<int32_t>(done);
}

int64_t TOleStream::Seek(int64_t offset, TSeekOrigin origin) {
    static_assert(STREAM_SEEK_SET == 0 && STREAM_SEEK_CUR == 1 && STREAM_SEEK_END == 2);
    LARGE_INTEGER move;
    move.QuadPart = offset;
    ULARGE_INTEGER position{};
    OleCheck(FStream->Seek(move, static_cast<DWORD>(origin), &position));
    return static_cast<int64_t>(position.QuadPart);
}

} // namespace QRCodeGenerator::Com
