#pragma once
// The seam between the file users and the operating system. TFileStream does
// all its file work through an IFileSystem, and so do file destinations that
// make folders and put a complete file in place of an old one, and FileTools
// for its temporary folder and names; the real one (POSIX or Win32) comes
// from SystemFileSystem(), and tests pass their own to make the system fail
// (a refused open, a full disk, a failing rename).

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/streams/Stream.h"

namespace Varno::Common::Streams {

class IFileSystem {
public:
    using THandle = std::intptr_t;
    static constexpr THandle InvalidHandle = -1;

    enum class TAccess { Read, Write, ReadWrite };
    enum class TDisposition {
        OpenExisting, // the file must exist
        CreateAlways, // an existing file is replaced by an empty one
        CreateNew     // the file must not exist yet (no link is followed)
    };
    enum class TShare { Exclusive, DenyWrite, DenyRead, DenyNone };

    struct TOpenRequest {
        TAccess Access = TAccess::Read;
        TDisposition Disposition = TDisposition::OpenExisting;
        TShare Share = TShare::DenyNone;
        uint32_t Rights = 0666; // permission bits of a new file (POSIX only)
    };

    virtual ~IFileSystem() = default;

    // Each call returns InvalidHandle / -1 / false on failure and sets
    // errorCode (errno on POSIX, GetLastError on Windows).
    virtual THandle Open(const std::filesystem::path& fileName, const TOpenRequest& request, uint32_t& errorCode) = 0;
    // Bytes moved; a short count is no failure. -1 on failure.
    virtual int64_t Read(THandle handle, void* buffer, int32_t count, uint32_t& errorCode) = 0;
    virtual int64_t Write(THandle handle, const void* buffer, int32_t count, uint32_t& errorCode) = 0;
    // The new position, -1 on failure.
    virtual int64_t Seek(THandle handle, int64_t offset, TSeekOrigin origin, uint32_t& errorCode) = 0;
    virtual bool Truncate(THandle handle, int64_t size, uint32_t& errorCode) = 0;
    // The handle is gone either way; false when the system reports a failure
    // (a network file system may report a delayed write error only here).
    virtual bool Close(THandle handle, uint32_t& errorCode) noexcept = 0;

    // Unnamed files (Linux O_TMPFILE): created in folder for writing, and
    // given a name by LinkUnnamedFile only once complete, so that nothing is
    // left behind when the process dies. Where the system has none, creation
    // fails with a "not supported" code and the caller uses a named file.
    virtual THandle CreateUnnamedFile(const std::filesystem::path& folder, uint32_t& errorCode) = 0;
    // Fails with an "already exists" code (see IsAlreadyExists) when the name is taken.
    virtual bool LinkUnnamedFile(THandle handle, const std::filesystem::path& name, uint32_t& errorCode) = 0;

    // Whether path names an existing folder (links followed).
    virtual bool IsDirectory(const std::filesystem::path& path) = 0;
    // Creates one folder level; its parent exists.
    virtual bool MakeDirectory(const std::filesystem::path& path, uint32_t& errorCode) = 0;
    // Replaces the target, if any, by the source in one step.
    virtual bool Rename(const std::filesystem::path& source, const std::filesystem::path& target,
                        uint32_t& errorCode) = 0;
    virtual bool RemoveFile(const std::filesystem::path& path) = 0;

    // Whether an error code says that the name is taken.
    virtual bool IsAlreadyExists(uint32_t errorCode) = 0;
    // The system's text for an error code, in UTF-8, without a trailing line break.
    virtual std::string ErrorText(uint32_t errorCode) = 0;
    // A number that differs between processes, for temporary names.
    virtual uint32_t ProcessId() = 0;
};

// The operating system's own file calls.
IFileSystem& SystemFileSystem();

} // namespace Varno::Common::Streams
