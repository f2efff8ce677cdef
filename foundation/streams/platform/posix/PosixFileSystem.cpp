// File calls of POSIX systems behind IFileSystem.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "foundation/streams/FileSystem.h"

namespace Varno::Common::Streams {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int OpenRetrying(const char* name, int flags, mode_t rights = 0) {
    int fd;
    do {
        fd = ::open(name, flags, rights);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The name of the file fd has open, for a name whose last part is a link: the
// system's own record of it (/proc), else the name with its links resolved,
// accepted only when it still names the same file. Written to found (PATH_MAX
// + 1 bytes), so that nothing can fail once it is known; false when neither does.
bool FinalNameOf(int fd, const std::filesystem::path& name, const struct stat& opened, char* found) {
    struct stat info {};
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, found, PATH_MAX);
    if (length > 0) {
        found[length] = '\0';
        if (::stat(found, &info) == 0 && SameFile(info, opened)) return true;
    }
    return ::realpath(name.c_str(), found) != nullptr && ::stat(found, &info) == 0 && SameFile(info, opened);
}

// A FIFO or socket whose reader has gone makes a write fail with EPIPE and
// raises SIGPIPE, whose default action ends the process: the host
// application, when this is its library. While one lives, SIGPIPE is held
// back on this thread, and one that a write raised meanwhile is taken back,
// so that the failure is the write's error alone. A SIGPIPE that was pending
// before is left to be delivered.
class TPipeSignalHeld {
public:
    TPipeSignalHeld() noexcept {
        sigemptyset(&FPipe);
        sigaddset(&FPipe, SIGPIPE);
        sigset_t pending;
        FWasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        FHeld = ::pthread_sigmask(SIG_BLOCK, &FPipe, &FPrevious) == 0;
    }
    ~TPipeSignalHeld() {
        if (!FHeld) return;
        const int error = errno; // the write's error stays what the caller reads
        sigset_t pending;
        if (!FWasPending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            while (::sigtimedwait(&FPipe, nullptr, &now) < 0 && errno == EINTR) {}
        }
        ::pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr);
        errno = error;
    }
    TPipeSignalHeld(const TPipeSignalHeld&) = delete;
    TPipeSignalHeld& operator=(const TPipeSignalHeld&) = delete;

private:
    sigset_t FPipe;
    sigset_t FPrevious;
    bool FWasPending = false;
    bool FHeld = false;
};

// A connection to the stream socket at name, or -1 with errno.
int ConnectSocket(const std::filesystem::path& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = name.string();
    if (text.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result < 0 && errno == EINTR);
    if (result == 0) return fd;
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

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
        const TPipeSignalHeld held;
        ssize_t n;
        do {
            n = ::write(static_cast<int>(handle), buffer, static_cast<size_t>(count));
        } while (n < 0 && errno == EINTR);
        if (n < 0) errorCode = static_cast<uint32_t>(errno);
        return n;
    }

    int64_t Seek(THandle handle, int64_t offset, TSeekOrigin origin, uint32_t& errorCode) override {
        const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                           : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                              : SEEK_END;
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

    THandle CreateUnnamedFile(const std::filesystem::path& folder, uint32_t rights, uint32_t& errorCode) override {
#ifdef O_TMPFILE
        // The file is named later through /proc; without /proc a named file is used.
        static const bool canName = ::access("/proc/self/fd", X_OK) == 0;
        if (!canName) {
            errorCode = ENOTSUP;
            return InvalidHandle;
        }
        const int fd = OpenRetrying(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(rights));
        if (fd < 0) errorCode = static_cast<uint32_t>(errno);
        return fd < 0 ? InvalidHandle : fd;
#else
        (void)folder;
        (void)rights;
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

    bool OpenWriteTarget(const std::filesystem::path& name, TWriteTarget& target, uint32_t& errorCode) override {
        target = TWriteTarget{};
        target.FinalName = name;
        struct stat entry {};
        if (::lstat(name.c_str(), &entry) != 0) {
            if (errno == ENOENT) return true;
            return Failed(errorCode);
        }
        const bool link = S_ISLNK(entry.st_mode);
        struct stat info = entry;
        if (link && ::stat(name.c_str(), &info) != 0) {
            if (errno != ENOENT) return Failed(errorCode);
            return OpenThroughDanglingLink(name, target, errorCode);
        }
        if (S_ISDIR(info.st_mode)) {
            errorCode = EISDIR;
            return false;
        }
        if (S_ISSOCK(info.st_mode)) {
            // A socket is no file to open: the picture goes to whoever listens on it.
            const int fd = ConnectSocket(name);
            if (fd < 0) return Failed(errorCode);
            target.Kind = TTargetKind::Stream;
            target.Handle = fd;
            return true;
        }
        // A regular file is opened without blocking only in case it was swapped
        // for a FIFO meanwhile; a FIFO waits for its reader, as writing to it does.
        const bool regular = S_ISREG(info.st_mode);
        const int fd = OpenRetrying(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (regular ? O_NONBLOCK : 0));
        if (fd < 0) return Failed(errorCode);
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            Failed(errorCode);
            ::close(fd);
            return false;
        }
        if (!S_ISREG(opened.st_mode)) {
            if (regular) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            target.Kind = TTargetKind::Stream;
            target.Handle = fd;
            return true;
        }
        char finalName[PATH_MAX + 1];
        const bool found = !link || FinalNameOf(fd, name, opened, finalName);
        ::close(fd);
        if (!found) {
            errorCode = ENOENT; // the file went away while it was looked at
            return false;
        }
        if (link) target.FinalName = finalName;
        target.Kind = TTargetKind::File;
        target.Attributes = AttributesOf(opened);
        return true;
    }

    bool SetAttributes(THandle handle, const TFileAttributes& attributes, uint32_t& errorCode) override {
        const int fd = static_cast<int>(handle);
        struct stat info {};
        if (::fstat(fd, &info) != 0) return Failed(errorCode);
        const auto owner = static_cast<uid_t>(attributes.Owner);
        const auto group = static_cast<gid_t>(attributes.Group);
        // Owner before mode: a change of owner clears the set-id bits. Who may
        // not give a file away (EPERM) may still give it a group of their own.
        if ((info.st_uid != owner || info.st_gid != group) && ::fchown(fd, owner, group) != 0) {
            if (errno != EPERM) return Failed(errorCode);
            if (info.st_gid != group && ::fchown(fd, static_cast<uid_t>(-1), group) != 0 && errno != EPERM)
                return Failed(errorCode);
        }
        return Succeeded(::fchmod(fd, static_cast<mode_t>(attributes.Mode & 07777)), errorCode);
    }

    bool SyncToDisk(THandle handle, uint32_t& errorCode) override {
        // The data and what it takes to read it back (size, blocks); times may follow later.
        int result;
        do {
#ifdef __linux__
            result = ::fdatasync(static_cast<int>(handle));
#else
            result = ::fsync(static_cast<int>(handle));
#endif
        } while (result < 0 && errno == EINTR);
        return Succeeded(result, errorCode);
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

    bool RemoveFolder(const std::filesystem::path& path) override { return ::rmdir(path.c_str()) == 0; }

    bool ListFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& names,
                    uint32_t& errorCode) override {
        DIR* const listing = ::opendir(folder.c_str());
        if (listing == nullptr) return Failed(errorCode);
        names.clear();
        errno = 0;
        while (const dirent* entry = ::readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
        const int error = errno;
        ::closedir(listing);
        if (error == 0) return true;
        errorCode = static_cast<uint32_t>(error);
        return false;
    }

    bool IsAlreadyExists(uint32_t errorCode) override { return errorCode == EEXIST; }

    bool IsInUse(uint32_t) override { return false; }

    std::string ErrorText(uint32_t errorCode) override {
        char buffer[256];
        // The GNU form returns the text, which need not be in buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
        return ::strerror_r(static_cast<int>(errorCode), buffer, sizeof buffer);
#else
        if (::strerror_r(static_cast<int>(errorCode), buffer, sizeof buffer) != 0)
            return "Unknown error " + std::to_string(errorCode);
        return buffer;
#endif
    }

    uint32_t ProcessId() override { return static_cast<uint32_t>(::getpid()); }

    bool ProcessExists(uint32_t processId) override {
        // 0 and ids beyond pid_t would name process groups for kill.
        if (processId == 0 || processId > static_cast<uint32_t>(INT_MAX)) return true;
        return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
    }

private:
    // For the calls that return 0 or -1 and set errno.
    static bool Succeeded(int result, uint32_t& errorCode) {
        if (result == 0) return true;
        return Failed(errorCode);
    }
    static bool Failed(uint32_t& errorCode) {
        errorCode = static_cast<uint32_t>(errno);
        return false;
    }

    // The system makes the file the link leads to, with its checks of links in
    // shared folders; its name is all that is kept.
    static bool OpenThroughDanglingLink(const std::filesystem::path& name, TWriteTarget& target, uint32_t& errorCode) {
        const int fd = OpenRetrying(name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) return Failed(errorCode);
        struct stat opened {};
        char finalName[PATH_MAX + 1];
        const bool found =
            ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && FinalNameOf(fd, name, opened, finalName);
        ::close(fd);
        if (!found) {
            errorCode = ENOENT;
            return false;
        }
        if (opened.st_size != 0) { // someone else was quicker: their file is replaced
            target.Kind = TTargetKind::File;
            target.Attributes = AttributesOf(opened);
        } else {
            ::unlink(finalName); // made just now and empty: the picture is made there as a new file
        }
        target.FinalName = finalName;
        return true;
    }

    static TFileAttributes AttributesOf(const struct stat& info) {
        TFileAttributes attributes;
        attributes.Mode = static_cast<uint32_t>(info.st_mode & 07777);
        attributes.Owner = static_cast<uint32_t>(info.st_uid);
        attributes.Group = static_cast<uint32_t>(info.st_gid);
        return attributes;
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
