// File calls of POSIX systems behind IFileSystem.

#include <cerrno>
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

    void Close(THandle handle) noexcept override { ::close(static_cast<int>(handle)); }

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
};

} // namespace

IFileSystem& SystemFileSystem() {
    static TPosixFileSystem fileSystem;
    return fileSystem;
}

} // namespace Varno::Common::Streams
