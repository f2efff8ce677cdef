/*
 * Maps stream calls onto an IFileSystem handle. The constructor splits the mode word into access,
 * sharing and disposition, opens the file and raises if no handle comes back. Reading, writing,
 * seeking and resizing then pass that handle along with an error code to fill in, and a failed
 * result becomes an exception that carries the system's text. Close and the destructor both give
 * the handle up, but only Close reports a failure.
 */
#include "foundation/streams/FileStream.h"

#include "foundation/core/Raise.h"

namespace Varno::Common::Streams {

namespace {

// Translates the mode bits: the 0x00F0 group selects sharing and, unless a file is being created,
// the low two bits select access.
IFileSystem::TOpenRequest RequestFor(uint16_t mode, uint32_t rights) {
    IFileSystem::TOpenRequest request;
    request.Rights = rights;
    switch (mode & 0x00F0) {
    case fmShareDenyWrite: request.Share = IFileSystem::TShare::DenyWrite; break;
    case fmShareDenyRead: request.Share = IFileSystem::TShare::DenyRead; break;
    case fmShareDenyNone: request.Share = IFileSystem::TShare::DenyNone; break;
    default: request.Share = IFileSystem::TShare::Exclusive; break; // compat and exclusive
    }
    // Compared with the whole constant, so a mode with just some of its bits is not taken as a
    // creation. A created file is opened for reading and writing whatever the low bits say.
    if ((mode & fmCreate) == fmCreate) {
        request.Access = IFileSystem::TAccess::ReadWrite;
        request.Disposition =
            (mode & fmExclusive) != 0 ? IFileSystem::TDisposition::CreateNew : IFileSystem::TDisposition::CreateAlways;
        return request;
    }
    switch (mode & 0x0003) {
    case fmOpenWrite: request.Access = IFileSystem::TAccess::Write; break;
    case fmOpenReadWrite: request.Access = IFileSystem::TAccess::ReadWrite; break;
    // Low bits that match neither write mode fall back to reading.
    default: request.Access = IFileSystem::TAccess::Read; break;
    }
    request.Disposition = IFileSystem::TDisposition::OpenExisting;
    return request;
}

} // namespace

TFileStream::TFileStream(const std::filesystem::path& fileName, uint16_t mode, uint32_t rights, IFileSystem& fileSystem)
    : FFileName(fileName), FFileSystem(fileSystem) {
    const bool create = (mode & fmCreate) == fmCreate;
    uint32_t errorCode = 0;
    FHandle = FFileSystem.Open(fileName, RequestFor(mode, rights), errorCode);
    if (FHandle != IFileSystem::InvalidHandle) return;

    const std::string name = ExpandedPathToUtf8(fileName);
    const char* verb = create ? "Cannot create file " : "Cannot open file ";
    // Without an error code there is no system text to add, so the message is just the verb and
    // the unquoted name.
    std::string message =
        errorCode != 0 ? verb + ("\"" + name + "\". ") + FFileSystem.ErrorText(errorCode) : verb + name;
    if (create) Raise(EFCreateError(std::move(message)));
    Raise(EFOpenError(std::move(message)));
}

// Takes the handle over: this stream closes it. The name serves for error messages.
TFileStream::TFileStream(IFileSystem::THandle handle, std::filesystem::path displayName, IFileSystem& fileSystem)
    : FFileName(std::move(displayName)), FFileSystem(fileSystem), FHandle(handle) {}

TFileStream::~TFileStream() {
    // A destructor must not raise, so the error is dropped; call Close first to learn whether
    // closing succeeded.
    uint32_t ignored = 0;
    if (FHandle != IFileSystem::InvalidHandle) FFileSystem.Close(FHandle, ignored);
}

void TFileStream::Close() {
    if (FHandle == IFileSystem::InvalidHandle) return;
    const IFileSystem::THandle handle = FHandle;
    uint32_t errorCode = 0;
    // Cleared before closing, so that if Close raises, neither a second call nor the destructor
    // closes the same handle again.
    FHandle = IFileSystem::InvalidHandle;
    if (!FFileSystem.Close(handle, errorCode)) RaiseFileError("Cannot write file", errorCode, false, true);
}

void TFileStream::SyncToDisk() {
    uint32_t errorCode = 0;
    if (!FFileSystem.SyncToDisk(FHandle, errorCode)) RaiseFileError("Cannot write file", errorCode, false, true);
}

// The flags choose the exception type: asRead is tested first, then asWrite, and with neither set
// it is a plain EStreamError, as for seeking and resizing.
void TFileStream::RaiseFileError(const char* action, uint32_t errorCode, bool asRead, bool asWrite) {
    std::string message =
        std::string(action) + " \"" + PathToUtf8(FFileName) + "\". " + FFileSystem.ErrorText(errorCode);
    if (asRead) Raise(EReadError(std::move(message)));
    if (asWrite) Raise(EWriteError(std::move(message)));
    Raise(EStreamError(std::move(message)));
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    // A zero or negative count is answered without touching the handle.
    if (count <= 0) return 0;
    uint32_t errorCode = 0;
    const int64_t n = FFileSystem.Read(FHandle, buffer, count, errorCode);
    if (n < 0) RaiseFileError("Cannot read file", errorCode, true, false);
    // The result may be less than count, since one read is made and not repeated; callers must
    // check it.
    return static_cast<int32_t>(n);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    const auto* p = static_cast<const uint8_t*>(buffer);
    int32_t written = 0;
    // The system may take a write in pieces; keep going until it is all out or fails.
    while (written < count) {
        uint32_t errorCode = 0;
        const int64_t n = FFileSystem.Write(FHandle, p + written, count - written, errorCode);
        if (n < 0) {
            // Bytes already out are reported instead of the error: if 60 of 100 were written
            // before the failure, the result is 60. Only a failure on the first piece raises.
            if (written > 0) return written;
            RaiseFileError("Cannot write file", errorCode, false, true);
        }
        // A write that takes nothing without failing would otherwise repeat forever; the short
        // count tells the caller.
        if (n == 0) break;
        written += static_cast<int32_t>(n);
    }
    return written;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    uint32_t errorCode = 0;
    const int64_t position = FFileSystem.Seek(FHandle, offset, origin, errorCode);
    // A valid position is never negative, so a negative one marks failure.
    if (position < 0) RaiseFileError("Cannot seek in file", errorCode, false, false);
    return position;
}

// With the position at 100, a new size of 40 moves it to 40, while a new size of 200 leaves it at
// 100.
void TFileStream::SetSize(int64_t newSize) {
    uint32_t errorCode = 0;
    // A negative size is refused before the file system is asked, so the file is unchanged.
    if (newSize < 0 || !FFileSystem.Truncate(FHandle, newSize, errorCode))
        RaiseFileError("Cannot change the size of file", errorCode, false, false);
    // The position stays where it was unless the file now ends before it.
    if (GetPosition() > newSize) Seek(newSize, TSeekOrigin::soBeginning);
}

} // namespace Varno::Common::Streams
