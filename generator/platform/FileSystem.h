#pragma once
// The operating-system calls behind a file destination, in one narrow seam:
// make a folder, create a new file exclusively, write, close, rename over a
// target, remove. Every call reports an OS error code (0 = success) instead of
// raising, so the destination decides what a failure means; tests put a
// failing file system in front of the real one.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace QRCodeGenerator::Platform {

using TFileHandle = std::intptr_t;
constexpr TFileHandle kInvalidFileHandle = -1;

class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // True when the path names an existing folder (links followed).
    virtual bool IsDirectory(const std::filesystem::path& path) = 0;
    // Creates one folder level; its parent exists.
    virtual uint32_t MakeDirectory(const std::filesystem::path& path) = 0;
    // Creates a new file for writing; fails with an "exists" code (see
    // IsAlreadyExists) when anything, a link included, has that name.
    // Permissions are those of a normal new file (0666 less the umask).
    virtual uint32_t CreateNewFile(const std::filesystem::path& path, TFileHandle& handle) = 0;
    // Creates a file without a name in folder (Linux O_TMPFILE), to be named by
    // LinkAnonymousFile once complete: nothing is left behind if the process
    // dies, and no folder entry is made until then. Any non-zero code (also
    // "not supported here") makes the caller use a named temporary file.
    virtual uint32_t CreateAnonymousFile(const std::filesystem::path& folder, TFileHandle& handle) = 0;
    // Gives an anonymous file its name; fails with an "exists" code when the name is taken.
    virtual uint32_t LinkAnonymousFile(TFileHandle handle, const std::filesystem::path& name) = 0;
    // Writes up to count bytes; written receives the bytes accepted.
    virtual uint32_t Write(TFileHandle handle, const void* buffer, std::size_t count, std::size_t& written) = 0;
    // Moves the file position; origin 0 = beginning, 1 = current, 2 = end.
    virtual uint32_t Seek(TFileHandle handle, int64_t offset, int origin, int64_t& position) = 0;
    virtual uint32_t Close(TFileHandle handle) = 0;
    // Replaces the target, if any, by the source in one step.
    virtual uint32_t Rename(const std::filesystem::path& source, const std::filesystem::path& target) = 0;
    virtual uint32_t RemoveFile(const std::filesystem::path& path) = 0;

    virtual bool IsAlreadyExists(uint32_t errorCode) = 0;
    // The system's text for an error code, in UTF-8.
    virtual std::string ErrorText(uint32_t errorCode) = 0;
    // A number that differs between processes, for temporary names.
    virtual uint32_t ProcessId() = 0;
};

// The operating system itself.
IFileSystem& SystemFileSystem();

} // namespace QRCodeGenerator::Platform
