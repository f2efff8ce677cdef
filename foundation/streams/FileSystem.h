#pragma once
// The seam between the file stream and the operating system. TFileStream does
// all its file work through an IFileSystem; the real one (POSIX or Win32) comes
// from SystemFileSystem(), and tests pass their own to make the system fail
// (a refused open, a full disk, a failing read).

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
    virtual void Close(THandle handle) noexcept = 0;
    // The system's text for an error code, in UTF-8, without a trailing line break.
    virtual std::string ErrorText(uint32_t errorCode) = 0;
};

// The operating system's own file calls.
IFileSystem& SystemFileSystem();

} // namespace Varno::Common::Streams
