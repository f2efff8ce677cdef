#include "diagnostics/channel/platform/posix/SharedFile.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

namespace Varno::Common::DebugTools::Shared::Posix {

namespace {

constexpr const char* ShmFolder = "/dev/shm/";
// How long a presence lock is waited for: a closer holds it only while it
// removes the name.
constexpr auto PresenceTimeout = std::chrono::milliseconds(200);
// A wait on a futex word whose page has gone sleeps this long at a time.
constexpr auto GonePageStep = std::chrono::milliseconds(2);
constexpr int OpenFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

bool SetLock(int fd, short type, TLockRange range) noexcept {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(range);
    lock.l_len = 1;
    int result;
    do {
        result = fcntl(fd, F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool LockTypeBy(int fd, short type, TLockRange range, Clock::time_point deadline) noexcept {
    for (;;) {
        if (SetLock(fd, type, range)) return true;
        if (errno != EAGAIN && errno != EACCES) return false;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The user's alone: a regular file of the effective user that nobody else may write.
bool Trusted(int fd, struct stat& status) {
    if (fstat(fd, &status) != 0) return false;
    return S_ISREG(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The name still leads to the file open on fd.
bool StillNamed(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && SameFile(open, named);
}

long Futex(void* word, int operation, uint32_t value, const timespec* timeout, void* word2, uint32_t value3) {
    return syscall(SYS_futex, word, operation, value, timeout, word2, value3);
}

} // namespace

std::string SharedObjectPath(const std::string& name) { return ShmFolder + name + ".uid" + std::to_string(geteuid()); }

bool TryLockRange(int fd, TLockRange range) noexcept { return SetLock(fd, F_WRLCK, range); }

bool LockRangeBy(int fd, TLockRange range, Clock::time_point deadline) noexcept {
    return LockTypeBy(fd, F_WRLCK, range, deadline);
}

void UnlockRange(int fd, TLockRange range) noexcept { SetLock(fd, F_UNLCK, range); }

bool LockedElsewhere(int fd, TLockRange range) noexcept {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(range);
    lock.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

std::unique_ptr<TSharedFile> TSharedFile::Open(const std::string& name, bool mayCreate, bool& created) {
    const std::string path = SharedObjectPath(name);
    // A few rounds: the last holder may remove the name between our open and our presence lock.
    for (int round = 0; round < 4; ++round) {
        created = false;
        int fd = open(path.c_str(), OpenFlags);
        if (fd < 0 && errno == ENOENT && mayCreate) {
            fd = open(path.c_str(), OpenFlags | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
            if (fd < 0 && errno == EEXIST) continue;
            created = fd >= 0;
            // The umask may have taken bits away, never added any; fchmod makes it exactly 0600.
            if (created && fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
                close(fd);
                unlink(path.c_str());
                return nullptr;
            }
        }
        if (fd < 0) return nullptr;
        struct stat status {};
        if (!Trusted(fd, status) || !LockTypeBy(fd, F_RDLCK, TLockRange::Presence, Clock::now() + PresenceTimeout)) {
            close(fd);
            return nullptr;
        }
        if (!StillNamed(fd, path)) { // removed by its last holder meanwhile
            close(fd);
            continue;
        }
        void* page =
            mmap(nullptr, static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        return std::unique_ptr<TSharedFile>(new TSharedFile(fd, path, page == MAP_FAILED ? nullptr : page));
    }
    return nullptr;
}

TSharedFile::TSharedFile(int fd, std::string path, void* page) : FFd(fd), FPath(std::move(path)), FPage(page) {}

TSharedFile::~TSharedFile() {
    if (FPage != nullptr) munmap(FPage, static_cast<size_t>(sysconf(_SC_PAGESIZE)));
    // Alone when the shared presence lock becomes exclusive: then nobody
    // else holds the object, and nobody can start to until we close.
    if (SetLock(FFd, F_WRLCK, TLockRange::Presence) && StillNamed(FFd, FPath)) unlink(FPath.c_str());
    close(FFd);
}

void TSharedFile::Unname() noexcept {
    if (StillNamed(FFd, FPath)) unlink(FPath.c_str());
}

bool TSharedFile::Read(uint64_t offset, std::span<uint8_t> bytes) const noexcept {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = pread(FFd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break; // the end of the file
        done += static_cast<size_t>(got);
    }
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(done), bytes.end(), uint8_t{0});
    return true;
}

bool TSharedFile::Write(uint64_t offset, std::span<const uint8_t> bytes) noexcept {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = pwrite(FFd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

uint32_t TSharedFile::ReadWord(uint64_t offset) const noexcept {
    uint8_t bytes[4];
    if (!Read(offset, bytes)) return 0;
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

bool TSharedFile::WriteWord(uint64_t offset, uint32_t value) noexcept {
    uint8_t bytes[4];
    std::memcpy(bytes, &value, sizeof value);
    return Write(offset, bytes);
}

uint64_t TSharedFile::CurrentSize() const noexcept {
    struct stat status {};
    return fstat(FFd, &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

bool TSharedFile::EnsureSize(uint64_t size) noexcept {
    return CurrentSize() >= size || ftruncate(FFd, static_cast<off_t>(size)) == 0;
}

int TSharedFile::Reopen() const noexcept {
    const int fd = open(FPath.c_str(), OpenFlags);
    if (fd < 0) return -1;
    struct stat mine {
    }, other{};
    if (fstat(FFd, &mine) != 0 || fstat(fd, &other) != 0 || !SameFile(mine, other)) {
        close(fd);
        return -1;
    }
    return fd;
}

void TSharedFile::WaitWhile(uint64_t offset, uint32_t seen, Clock::duration wait) const noexcept {
    if (wait <= Clock::duration::zero()) return;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    timespec relative{};
    relative.tv_sec = static_cast<time_t>(nanoseconds / 1000000000LL);
    relative.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    // Process-shared: no FUTEX_PRIVATE_FLAG.
    if (FPage != nullptr) {
        if (Futex(static_cast<uint8_t*>(FPage) + offset, FUTEX_WAIT, seen, &relative, nullptr, 0) == 0) return;
        // The word changed: unless the file ends before it, where a read
        // gives 0 whatever the page holds, and the word would always differ.
        if (errno != EFAULT && (errno != EAGAIN || CurrentSize() >= offset + sizeof(uint32_t))) return;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(wait, GonePageStep));
}

void TSharedFile::AdvanceAndWake(uint64_t offset) const noexcept {
    if (FPage == nullptr) return;
    void* word = static_cast<uint8_t*>(FPage) + offset;
    Futex(word, FUTEX_WAKE_OP, INT_MAX, reinterpret_cast<const timespec*>(uintptr_t{0}), word,
          FUTEX_OP(FUTEX_OP_ADD, 1, FUTEX_OP_CMP_EQ, 0));
}

} // namespace Varno::Common::DebugTools::Shared::Posix
