// POSIX file calls for file destinations.

#include "generator/platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QRCodeGenerator::Platform {

namespace {

// Error codes are plain errno values, read directly after the failing call before anything else
// can change them.
class TPosixFileSystem final : public IFileSystem {
public:
    bool IsDirectory(const std::filesystem::path& path) override {
        struct stat info {};
        // A path that cannot be examined, for lack of rights for example, counts as no folder.
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    uint32_t MakeDirectory(const std::filesystem::path& path) override {
        // The umask is taken off 0777. A folder that already exists gives EEXIST.
        return ::mkdir(path.c_str(), 0777) == 0 ? 0 : static_cast<uint32_t>(errno);
    }

    uint32_t CreateNewFile(const std::filesystem::path& path, TFileHandle& handle) override {
        int fd;
        do {
            // O_EXCL makes the check for an existing name and the creation one step, so two
            // processes cannot both succeed. O_CLOEXEC keeps the descriptor out of programs
            // started later. A signal may interrupt the call, hence the loop.
            fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return static_cast<uint32_t>(errno);
        handle = fd;
        return 0;
    }

    uint32_t CreateAnonymousFile(const std::filesystem::path& folder, TFileHandle& handle) override {
#ifdef O_TMPFILE
        // The file is named later through /proc; without /proc use a named temporary file.
        static const bool canName = ::access("/proc/self/fd", X_OK) == 0;
        // The test runs once per process and its result is kept. handle is left unset on this and
        // every other failure.
        if (!canName) return ENOTSUP;
        int fd;
        do {
            // The path names the folder, not a file. Leaving out O_EXCL matters: with it the file
            // could never be linked to a name. File systems without support fail here, and their
            // code is returned like any other.
            fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return static_cast<uint32_t>(errno);
        handle = fd;
        return 0;
#else
        (void)folder, (void)handle;
        return ENOTSUP;
#endif
    }

    uint32_t LinkAnonymousFile(TFileHandle handle, const std::filesystem::path& name) override {
        // linkat with AT_EMPTY_PATH needs a capability; the /proc link of the descriptor does not.
        char source[64];
        std::snprintf(source, sizeof source, "/proc/self/fd/%d", static_cast<int>(handle));
        // Descriptor 7 gives "/proc/self/fd/7". AT_SYMLINK_FOLLOW makes linkat link the open file
        // behind that entry instead of the entry itself. An existing name is not replaced but
        // gives EEXIST.
        return ::linkat(AT_FDCWD, source, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : static_cast<uint32_t>(errno);
    }

    uint32_t Write(TFileHandle handle, const void* buffer, std::size_t count, std::size_t& written) override {
        // Set first, so a failed write reports 0 bytes.
        written = 0;
        ssize_t n;
        do {
            n = ::write(static_cast<int>(handle), buffer, count);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return static_cast<uint32_t>(errno);
        // May be less than count without an error; the caller must then write the rest.
        written = static_cast<std::size_t>(n);
        return 0;
    }

    uint32_t Seek(TFileHandle handle, int64_t offset, int origin, int64_t& position) override {
        // origin indexes this table unchecked and must be 0, 1 or 2.
        static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        const off_t result = ::lseek(static_cast<int>(handle), static_cast<off_t>(offset), kWhence[origin]);
        if (result < 0) return static_cast<uint32_t>(errno);
        position = result;
        return 0;
    }

    uint32_t Close(TFileHandle handle) override {
        // close is not retried on EINTR: on Linux the descriptor is gone either way.
        return ::close(static_cast<int>(handle)) == 0 ? 0 : static_cast<uint32_t>(errno);
    }

    uint32_t Rename(const std::filesystem::path& source, const std::filesystem::path& target) override {
        // An existing target is replaced atomically, so other processes see the old file or the
        // new one. Both paths must lie on the same file system, else the code is EXDEV.
        return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : static_cast<uint32_t>(errno);
    }

    uint32_t RemoveFile(const std::filesystem::path& path) override {
        // Given a symbolic link, this removes the link and leaves its target.
        return ::unlink(path.c_str()) == 0 ? 0 : static_cast<uint32_t>(errno);
    }

    // Covers both CreateNewFile and LinkAnonymousFile, which report a taken name with this code.
    bool IsAlreadyExists(uint32_t errorCode) override { return errorCode == EEXIST; }

    std::string ErrorText(uint32_t errorCode) override {
        char buffer[256] = {};
        // GNU strerror_r returns the text, which may or may not be in buffer.
        return ::strerror_r(static_cast<int>(errorCode), buffer, sizeof buffer);
    }

    uint32_t ProcessId() override { return static_cast<uint32_t>(::getpid()); }
};

} // namespace

IFileSystem& SystemFileSystem() {
    // Built on the first call, which C++ makes thread-safe, and shared by all callers; it has no
    // data members.
    static TPosixFileSystem fileSystem;
    return fileSystem;
}

} // namespace QRCodeGenerator::Platform
