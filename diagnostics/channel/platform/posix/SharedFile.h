#pragma once
// One named object of the viewer channel as a file of the current user in
// /dev/shm, used so that nothing another process does to the file can hurt
// this one:
// - its bytes are read and written with pread/pwrite only, never through a
//   mapping: a file cut short reads as zeros and gives no SIGBUS, and every
//   value read is checked before it is trusted;
// - locks are open-file-description locks on byte ranges (fcntl F_OFD_*):
//   the kernel keeps them apart from the file's bytes and size, and drops
//   them when their holder ends, so no word in the file can be made to hold
//   or break one;
// - waits sleep on a futex word of the file's first page through a mapping
//   that this process never reads or writes itself: only the kernel touches
//   it, and a page that has gone makes the call fail (EFAULT), the wait then
//   sleeps in short steps;
// - every holder keeps a shared lock on the presence range for its whole
//   life; the holder that closes and finds itself alone removes the name, so
//   nothing stays behind once no process holds the object (a process killed
//   outright leaves it to the next one that closes it).
// The name in /dev/shm is the object's name followed by ".uid" and the
// effective user id ("Global\DebugInfoViewerMutex.uid1000"): users do not
// share objects, and an object that is not its user's alone (another owner,
// writable by others, not a regular file, a link) is refused.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Varno::Common::DebugTools::Shared::Posix {

using Clock = std::chrono::steady_clock;

// The file that holds the object of name.
std::string SharedObjectPath(const std::string& name);

// Byte ranges of the locks (one byte each; they need no bytes in the file).
enum class TLockRange : off_t {
    Presence = 0, // shared by every holder; taken exclusively by the closer that removes the name
    State = 1,    // held while a block is initialised or an auto-reset event is consumed
    Hold = 2,     // a mutex: held by the process that owns it
};

class TSharedFile {
public:
    // Opens the object's file, creating it (mode 0600) when mayCreate and it
    // is missing; created tells which. Null when it is absent and may not be
    // made, or is not the user's alone.
    static std::unique_ptr<TSharedFile> Open(const std::string& name, bool mayCreate, bool& created);
    ~TSharedFile(); // the last holder removes the name
    TSharedFile(const TSharedFile&) = delete;
    TSharedFile& operator=(const TSharedFile&) = delete;

    // Bytes at offset; what lies past the end of the file reads as zeros.
    bool Read(uint64_t offset, std::span<uint8_t> bytes) const noexcept;
    bool Write(uint64_t offset, std::span<const uint8_t> bytes) noexcept;
    uint32_t ReadWord(uint64_t offset) const noexcept;
    bool WriteWord(uint64_t offset, uint32_t value) noexcept;
    // The file's size now (0 when it cannot be read).
    uint64_t CurrentSize() const noexcept;
    // Grows the file to size when it is smaller.
    bool EnsureSize(uint64_t size) noexcept;

    // Removes the name if it still leads to this file: the next Open makes
    // a new one; holders of this one keep it until they close.
    void Unname() noexcept;

    // A new descriptor (its own open file description, so its locks are its
    // own) for the same file; -1 when the name no longer leads to it.
    int Reopen() const noexcept;
    int Descriptor() const noexcept { return FFd; }

    // Sleeps while the word at offset (in the first page) holds seen, for
    // at most wait; returns early when it is woken or the word changes.
    void WaitWhile(uint64_t offset, uint32_t seen, Clock::duration wait) const noexcept;
    // Adds 1 to the word at offset (the kernel does, atomically) and wakes
    // every waiter on it.
    void AdvanceAndWake(uint64_t offset) const noexcept;

private:
    TSharedFile(int fd, std::string path, void* page);

    int FFd;
    std::string FPath;
    void* FPage; // the first page, MAP_SHARED, for futex calls only; null when it cannot be mapped
};

// Exclusive lock of range on fd: tries once.
bool TryLockRange(int fd, TLockRange range) noexcept;
// Tries until the deadline, a millisecond apart.
bool LockRangeBy(int fd, TLockRange range, Clock::time_point deadline) noexcept;
void UnlockRange(int fd, TLockRange range) noexcept;
// Another open file description holds a lock on range.
bool LockedElsewhere(int fd, TLockRange range) noexcept;

} // namespace Varno::Common::DebugTools::Shared::Posix
