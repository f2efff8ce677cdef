// File calls of POSIX systems behind IFileSystem.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/streams/FileSystem.h"

namespace Varno::Common::Streams {

namespace {

class TPosixFileSystem final : public IFileSystem {
public:
    THandle Open(const std::filesystem::path& fileName, const TOpenRequest& request, uint32_t& errorCode) override {
        int flags = O_CLOEXEC;
        switch (request.Access) {
        case TAccess::Read: flags |= O_RDONLY; break;
        case TAccess::Write: flags |= O_WRONLY; break;
        case TAccess::ReadWrite: flags |= O_RDWR; break;
        }
        switch (request.Disposition) {
        case TDisposition::OpenExisting: break;
        case TDisposition::CreateAlways: flags |= O_CREAT | O_TRUNC; break;
        case TDisposition::CreateNew: flags |= O_CREAT | O_EXCL | O_NOFOLLOW; break;
        }
        int fd;
        do {
            fd = ::open(fileName.c_str(), flags, static_cast<mode_t>(request.Rights));
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            errorCode = static_cast<uint32_t>(errno);
            return InvalidHandle;
        }
        // A folder opens for reading on POSIX; it is no file to stream.
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
            ::close(fd);
            errorCode = EISDIR;
            return InvalidHandle;
        }
        return fd;
    }

    int64_t Read(THandle handle, void* buffer, int32_t count, uint32_t& errorCode) override {
        ssize_t n;
        do {
            n = ::read(static_cast<int>(handle), buffer, static_cast<size_t>(count));
        } while (n < 0 && errno == EINTR);
        if (n < 0) errorCode = static_cast<uint32_t>(errno);
        return n;
    }

    int64_t Write(THandle handle, const void* buffer, int32_t count, uint32_t& errorCode) override {
        ssize_t n;
        do {
            n = ::write(static_cast<int>(handle), buffer, static_cast<size_t>(count));
        } while (n < 0 && errno == EINTR);
        if (n < 0) errorCode = static_cast<uint32_t>(errno);
        return n;
    }

    int64_t Seek(THandle handle, int64_t offset, TSeekOrigin origin, uint32_t& errorCode) override {
        const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
        const off_t position = ::lseek(static_cast<int>(handle), static_cast<off_t>(offset), whence);
        if (position < 0) errorCode = static_cast<uint32_t>(errno);
        return position;
    }

    bool Truncate(THandle handle, int64_t size, uint32_t& errorCode) override {
        int result;
        do {
            result = ::ftruncate(static_cast<int>(handle), static_cast<off_t>(size));
        } while (result < 0 && errno == EINTR);
        if (result < 0) errorCode = static_cast<uint32_t>(errno);
        return result == 0;
    }

    bool Close(THandle handle, uint32_t& errorCode) noexcept override {
        // close is not retried on EINTR: on Linux the descriptor is gone either way.
        if (::close(static_cast<int>(handle)) == 0) return true;
        errorCode = static_cast<uint32_t>(errno);
        return false;
    }

    THandle CreateUnnamedFile(const std::filesystem::path& folder, uint32_t& errorCode) override {
#ifdef O_TMPFILE
        // The file is named later through /proc; without /proc a named file is used.
        static const bool canName = ::access("/proc/self/fd", X_OK) == 0;
        if (!canName) {
            errorCode = ENOTSUP;
            return InvalidHandle;
        }
        int fd;
        do {
            fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) errorCode = static_cast<uint32_t>(errno);
        return fd < 0 ? InvalidHandle : fd;
#else
        (void)folder;
        errorCode = ENOTSUP;
        return InvalidHandle;
#endif
    }

    bool LinkUnnamedFile(THandle handle, const std::filesystem::path& name, uint32_t& errorCode) override {
        // linkat with AT_EMPTY_PATH needs a capability; the /proc link of the descriptor does not.
        char source[64];
        std::snprintf(source, sizeof source, "/proc/self/fd/%d", static_cast<int>(handle));
        return Succeeded(::linkat(AT_FDCWD, source, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW), errorCode);
    }

    bool IsDirectory(const std::filesystem::path& path) override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    bool MakeDirectory(const std::filesystem::path& path, uint32_t& errorCode) override {
        return Succeeded(::mkdir(path.c_str(), 0777), errorCode);
    }

    bool Rename(const std::filesystem::path& source, const std::filesystem::path& target,
                uint32_t& errorCode) override {
        return Succeeded(::rename(source.c_str(), target.c_str()), errorCode);
    }

    bool RemoveFile(const std::filesystem::path& path) override { return ::unlink(path.c_str()) == 0; }

    bool IsAlreadyExists(uint32_t errorCode) override { return errorCode == EEXIST; }

    std::string ErrorText(uint32_t errorCode) override {
        char buffer[256];
        // The GNU form returns the text, which need not be in buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
        return ::strerror_r(static_cast<int>(errorCode), buffer, sizeof buffer);
#else
        if (::strerror_r(static_cast<int>(errorCode), buffer, sizeof buffer) != 0) return "Unknown error " + std::to_string(errorCode);
        return buffer;
#endif
    }

    uint32_t ProcessId() override { return static_cast<uint32_t>(::getpid()); }

private:
    // For the calls that return 0 or -1 and set errno.
    static bool Succeeded(int result, uint32_t& errorCode) {
        if (result == 0) return true;
        errorCode = static_cast<uint32_t>(errno);
        return false;
    }
};

} // namespace

IFileSystem& SystemFileSystem() {
    // Never destroyed: FileTools deletes its temporary files through it when
    // the process ends or the library is unloaded.
    static TPosixFileSystem* const fileSystem = new TPosixFileSystem;
    return *fileSystem;
}

} // namespace Varno::Common::Streams
