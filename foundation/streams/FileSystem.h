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
#include <vector>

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

    // What a name leads to when it is opened for writing.
    enum class TTargetKind {
        Missing, // nothing yet: a new file is made at FinalName
        File,    // a regular file, to be replaced by a new one at FinalName
        Stream   // a device, FIFO or socket: written through Handle, never replaced
    };

    // What a file that replaces another takes over from it: on POSIX the
    // permission bits (Mode, with the set-id and sticky bits), owner and group;
    // on Windows the attributes (hidden, system, archive, not indexed).
    struct TFileAttributes {
        uint32_t Mode = 0;
        uint32_t Owner = 0;
        uint32_t Group = 0;
        uint32_t Attributes = 0;
    };

    struct TWriteTarget {
        TTargetKind Kind = TTargetKind::Missing;
        // The file the name leads to, links followed; the name itself when it is no link.
        std::filesystem::path FinalName;
        TFileAttributes Attributes;     // File
        THandle Handle = InvalidHandle; // Stream: open for writing; the caller closes it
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

    // Unnamed files (Linux O_TMPFILE): created in folder for reading and writing, and
    // given a name by LinkUnnamedFile only once complete, so that nothing is
    // left behind when the process dies. Where the system has none, creation
    // fails with a "not supported" code and the caller uses a named file.
    // rights are its permission bits, as for Open.
    virtual THandle CreateUnnamedFile(const std::filesystem::path& folder, uint32_t rights, uint32_t& errorCode) = 0;
    // Fails with an "already exists" code (see IsAlreadyExists) when the name is taken.
    virtual bool LinkUnnamedFile(THandle handle, const std::filesystem::path& name, uint32_t& errorCode) = 0;

    // Looks at name the way opening it for writing does, and is refused where
    // that open is: the system follows links (with its own protections for
    // links in shared folders) and checks that this process may write the
    // file. A link that leads nowhere yet gives Missing with the name it leads
    // to (the system makes that file, as an open for writing would, and it is
    // removed again at once). A name that is a folder fails.
    virtual bool OpenWriteTarget(const std::filesystem::path& name, TWriteTarget& target, uint32_t& errorCode) = 0;
    // Gives handle, a new file, what it takes over from the one it replaces;
    // owner and group only where this process may set them.
    virtual bool SetAttributes(THandle handle, const TFileAttributes& attributes, uint32_t& errorCode) = 0;
    // Writes the file's data through to the disk (fdatasync, FlushFileBuffers).
    virtual bool SyncToDisk(THandle handle, uint32_t& errorCode) = 0;

    // Whether path names an existing folder (links followed).
    virtual bool IsDirectory(const std::filesystem::path& path) = 0;
    // Creates one folder level; its parent exists.
    virtual bool MakeDirectory(const std::filesystem::path& path, uint32_t& errorCode) = 0;
    // Replaces the target, if any, by the source in one step.
    virtual bool Rename(const std::filesystem::path& source, const std::filesystem::path& target,
                        uint32_t& errorCode) = 0;
    virtual bool RemoveFile(const std::filesystem::path& path) = 0;
    // Removes a folder that is empty; false when it holds anything or cannot go.
    virtual bool RemoveFolder(const std::filesystem::path& path) = 0;
    // The names of the entries of folder, without "." and "..".
    virtual bool ListFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& names,
                            uint32_t& errorCode) = 0;

    // Whether an error code says that the name is taken.
    virtual bool IsAlreadyExists(uint32_t errorCode) = 0;
    // The system's text for an error code, in UTF-8, without a trailing line break.
    virtual std::string ErrorText(uint32_t errorCode) = 0;
    // Whether a refused Rename may only mean that another program holds the
    // target open (Windows: the file is in use); never on POSIX.
    virtual bool IsInUse(uint32_t errorCode) = 0;
    // A number that differs between processes, for temporary names.
    virtual uint32_t ProcessId() = 0;
    // False only when no process of that id runs (the owner of a left-over
    // temporary file is gone); an id that cannot be one counts as running.
    virtual bool ProcessExists(uint32_t processId) = 0;
};

// The operating system's own file calls.
IFileSystem& SystemFileSystem();

} // namespace Varno::Common::Streams
