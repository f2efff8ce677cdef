#pragma once
// TFileStream: a stream over a file. The mode is an access mode (fmOpenRead,
// fmOpenWrite, fmOpenReadWrite) or fmCreate, or'ed with a share mode and,
// with fmCreate, fmExclusive. A stream can also take over a file its caller
// opened through the file system seam. Writes go to the system as they come:
// a writer of small pieces puts a TBufferedStream (FileTools) in front.

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/streams/FileSystem.h"
#include "foundation/streams/PathText.h"
#include "foundation/streams/Stream.h"

namespace Varno::Common::Streams {

// Create the file for reading and writing; an existing file is replaced by an empty one.
constexpr uint16_t fmCreate = 0xFF00;
// With fmCreate: fail when the file exists already (and never follow a link).
constexpr uint16_t fmExclusive = 0x0004;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
// Share modes: honoured on Windows; POSIX has no mandatory file sharing rules.
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TFileStream : public TStream {
public:
    // Raises EFCreateError "Cannot create file \"%s\". %s" or EFOpenError
    // "Cannot open file \"%s\". %s" with the expanded name and the system's
    // text. rights are the permission bits of a created file on POSIX.
    TFileStream(const std::filesystem::path& fileName, uint16_t mode, uint32_t rights = 0666,
                IFileSystem& fileSystem = SystemFileSystem());
    // Takes over handle, a file fileSystem has opened. Messages name the file
    // displayName: a temporary file is named as the file it will become.
    TFileStream(IFileSystem::THandle handle, std::filesystem::path displayName,
                IFileSystem& fileSystem = SystemFileSystem());
    // Closes the file (a failure there cannot be raised: Close reports it).
    ~TFileStream() override;

    // Failures of the system raise EReadError / EWriteError / EStreamError
    // with the file name and the system's text. A write that stops part-way
    // returns the bytes written; the failure is raised by the next call.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;

    // Writes the file's data through to the disk (not its folder entry);
    // raises EWriteError when the system reports a failure.
    void SyncToDisk();

    // Closes the file; raises EWriteError when the system reports a failure
    // (a delayed write error); the file is closed all the same.
    void Close();

    const std::filesystem::path& GetFileName() const noexcept { return FFileName; }
    IFileSystem::THandle GetHandle() const noexcept { return FHandle; }

private:
    [[noreturn]] void RaiseFileError(const char* action, uint32_t errorCode, bool asRead, bool asWrite);

    std::filesystem::path FFileName;
    IFileSystem& FFileSystem;
    IFileSystem::THandle FHandle = IFileSystem::InvalidHandle;
};

} // namespace Varno::Common::Streams
