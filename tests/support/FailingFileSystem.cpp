/*
 * Stands between the code under test and the real file system: a call either gets a refusal that
 * the test set up or goes on to the system's own implementation. The public fields are the
 * switches, read afresh at each call, so a test can change them between two steps. A few calls
 * also keep state, counting down names and disk space or counting up writes, syncs and listed
 * names. The fields have no lock, so calls from several threads need their own order.
 */
#include "FailingFileSystem.h"

#include <cerrno>

namespace TesseraTest {

using Varno::Common::Streams::TSeekOrigin;
namespace fs = std::filesystem;

namespace {

// A refused call of the seam: false with code.
bool Refuse(uint32_t code, uint32_t& errorCode) {
    // Returning false lets a bool call refuse in one expression; calls that return a handle or a
    // count discard it with the comma operator and give InvalidHandle or -1.
    errorCode = code;
    return false;
}

} // namespace

TFailingFileSystem::THandle TFailingFileSystem::Open(const fs::path& name, const TOpenRequest& request,
                                                     uint32_t& errorCode) {
    // Checked before OpenError, so a taken name wins over a general refusal. With ExistingNames at
    // 2, the first two CreateNew opens fail with EEXIST and the third goes on to the checks below;
    // other dispositions do not use the count up.
    if (request.Disposition == TDisposition::CreateNew && ExistingNames > 0) {
        --ExistingNames;
        return Refuse(EEXIST, errorCode), InvalidHandle;
    }
    if (OpenError) return Refuse(*OpenError, errorCode), InvalidHandle;
    if (OpenExistingError && request.Disposition == TDisposition::OpenExisting)
        return Refuse(*OpenExistingError, errorCode), InvalidHandle;
    return Real().Open(name, request, errorCode);
}

int64_t TFailingFileSystem::Read(THandle handle, void* buffer, int32_t count, uint32_t& errorCode) {
    if (ReadError) return Refuse(*ReadError, errorCode), -1;
    return Real().Read(handle, buffer, count, errorCode);
}

int64_t TFailingFileSystem::Write(THandle handle, const void* buffer, int32_t count, uint32_t& errorCode) {
    // Counted before any refusal, so writes that fail on a full disk are included.
    ++WriteCalls;
    // The piece limit comes before the disk limit, so the smaller of the two decides.
    if (MaxPiece > 0 && count > MaxPiece) count = MaxPiece;
    // With DiskSpace at 10, a write of 16 is cut to 10 and reports 10, as a short write does; the
    // next one finds 0 left and fails with ENOSPC. Callers must therefore go on after a short
    // write to meet the error.
    if (DiskSpace >= 0) {
        if (DiskSpace == 0) return Refuse(ENOSPC, errorCode), -1;
        if (count > DiskSpace) count = static_cast<int32_t>(DiskSpace);
    }
    const int64_t n = Real().Write(handle, buffer, count, errorCode);
    // Charges what the real write reported, not what was asked for; a failed write uses no space,
    // and a negative DiskSpace stays unlimited.
    if (n > 0 && DiskSpace >= 0) DiskSpace -= n;
    return n;
}

int64_t TFailingFileSystem::Seek(THandle handle, int64_t offset, TSeekOrigin origin, uint32_t& errorCode) {
    return Real().Seek(handle, offset, origin, errorCode);
}

bool TFailingFileSystem::Truncate(THandle handle, int64_t size, uint32_t& errorCode) {
    return Real().Truncate(handle, size, errorCode);
}

bool TFailingFileSystem::Close(THandle handle, uint32_t& errorCode) noexcept {
    // The real close runs first even when a failure is to be reported, as otherwise the handle
    // would leak. CloseError then replaces whatever the real close returned.
    const bool closed = Real().Close(handle, errorCode);
    return CloseError != 0 ? Refuse(CloseError, errorCode) : closed;
}

TFailingFileSystem::THandle TFailingFileSystem::CreateUnnamedFile(const fs::path& folder, uint32_t rights,
                                                                  uint32_t& errorCode) {
    // Lack of support is reported ahead of OpenError, so a caller can fall back to a named file
    // and meet OpenError there.
    if (!UnnamedFiles) return Refuse(ENOTSUP, errorCode), InvalidHandle;
    if (OpenError) return Refuse(*OpenError, errorCode), InvalidHandle;
    return Real().CreateUnnamedFile(folder, rights, errorCode);
}

bool TFailingFileSystem::OpenWriteTarget(const fs::path& name, TWriteTarget& target, uint32_t& errorCode) {
    return Real().OpenWriteTarget(name, target, errorCode);
}

bool TFailingFileSystem::SetAttributes(THandle handle, const TFileAttributes& attributes, uint32_t& errorCode) {
    return Real().SetAttributes(handle, attributes, errorCode);
}

bool TFailingFileSystem::SyncToDisk(THandle handle, uint32_t& errorCode) {
    // Counts attempts, refused ones included.
    ++SyncCalls;
    return SyncError != 0 ? Refuse(SyncError, errorCode) : Real().SyncToDisk(handle, errorCode);
}

bool TFailingFileSystem::LinkUnnamedFile(THandle handle, const fs::path& name, uint32_t& errorCode) {
    return LinkError != 0 ? Refuse(LinkError, errorCode) : Real().LinkUnnamedFile(handle, name, errorCode);
}

bool TFailingFileSystem::IsDirectory(const fs::path& path) { return Real().IsDirectory(path); }

bool TFailingFileSystem::MakeDirectory(const fs::path& path, uint32_t& errorCode) {
    return MakeDirectoryError != 0 ? Refuse(MakeDirectoryError, errorCode) : Real().MakeDirectory(path, errorCode);
}

bool TFailingFileSystem::Rename(const fs::path& source, const fs::path& target, uint32_t& errorCode) {
    // A refusal never reaches the real file system, so source and target both stay as they were.
    return RenameError != 0 ? Refuse(RenameError, errorCode) : Real().Rename(source, target, errorCode);
}

bool TFailingFileSystem::RemoveFile(const fs::path& path) { return Real().RemoveFile(path); }

bool TFailingFileSystem::RemoveFolder(const fs::path& path) { return Real().RemoveFolder(path); }

bool TFailingFileSystem::ListFolder(const fs::path& folder, std::vector<fs::path>& names, uint32_t& errorCode) {
    const bool listed = Real().ListFolder(folder, names, errorCode);
    if (listed) ListedEntries += static_cast<int64_t>(names.size());
    return listed;
}

bool TFailingFileSystem::IsAlreadyExists(uint32_t errorCode) { return Real().IsAlreadyExists(errorCode); }

bool TFailingFileSystem::IsInUse(uint32_t errorCode) {
    // Adds one code to those the real system counts as in use. The test against 0 keeps an unset
    // InUseError from matching error code 0.
    return (InUseError != 0 && errorCode == InUseError) || Real().IsInUse(errorCode);
}

std::string TFailingFileSystem::ErrorText(uint32_t errorCode) { return Real().ErrorText(errorCode); }

uint32_t TFailingFileSystem::ProcessId() { return Real().ProcessId(); }

bool TFailingFileSystem::ProcessExists(uint32_t processId) { return Real().ProcessExists(processId); }

} // namespace TesseraTest
