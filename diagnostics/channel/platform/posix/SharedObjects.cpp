// Named shared objects on files in /dev/shm (SharedFile.h, SharedObjectLayout.h).
//
// No word another process can write decides anything by itself: a mutex
// excludes through a lock range that the kernel keeps and drops when its
// holder ends, an event's state is a flag that is 1 or else not set, and
// every wait has its bound. Within a process, which thread owns a mutex is
// kept in the process's own memory, shared by every object of the same file.
#include "diagnostics/channel/SharedObjects.h"

#include "diagnostics/channel/platform/posix/SharedFile.h"
#include "diagnostics/channel/platform/posix/SharedObjectLayout.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace Varno::Common::DebugTools::Shared {
namespace {

using namespace Posix;

// A wait of this many milliseconds has no limit (as INFINITE on Windows).
constexpr uint32_t WaitForever = 0xFFFFFFFF;
// How long a block's state lock is waited for while a creator makes it.
constexpr auto InitialisationTimeout = std::chrono::seconds(1);
// How long an auto-reset event's state lock is waited for to consume it.
constexpr auto ConsumeTimeout = std::chrono::milliseconds(100);
// A sleeper looks at the state at least this often, so that a waker that
// died between changing the state and waking cannot strand it.
constexpr auto WaitSlice = std::chrono::milliseconds(100);

Clock::time_point DeadlineAfter(uint32_t milliseconds) {
    return milliseconds == WaitForever ? Clock::time_point::max()
                                       : Clock::now() + std::chrono::milliseconds(milliseconds);
}

Clock::duration SliceUntil(Clock::time_point deadline) {
    return std::min<Clock::duration>(deadline - Clock::now(), WaitSlice);
}

pid_t CurrentThread() { return static_cast<pid_t>(syscall(SYS_gettid)); }

bool ThreadAlive(pid_t process, pid_t thread) { return syscall(SYS_tgkill, process, thread, 0) == 0 || errno == EPERM; }

bool ProcessAlive(pid_t process) { return kill(process, 0) == 0 || errno == EPERM; }

// The block of kind with words behind its header, unless a valid one is
// there: a new file, one whose creator never finished and one whose bytes
// were damaged are (re)made in place. False when the file holds another kind
// of object, or cannot be made.
bool EnsureBlock(TSharedFile& file, uint32_t kind, std::span<const uint32_t> words, bool mayMake,
                 bool (*valid)(const TSharedFile&)) {
    if (!LockRangeBy(file.Descriptor(), TLockRange::State, Clock::now() + InitialisationTimeout)) return false;
    bool usable = false;
    const uint32_t magic = file.ReadWord(MagicOffset);
    const uint32_t found = file.ReadWord(KindOffset);
    const bool otherKind = magic == BlockMagic && found != kind && (found == MutexBlockKind || found == EventBlockKind);
    if (magic == BlockMagic && found == kind && valid(file)) {
        usable = true;
    } else if (mayMake && !otherKind) {
        std::array<uint32_t, 8> block{BlockMagic, kind};
        std::copy(words.begin(), words.end(), block.begin() + 2);
        uint8_t bytes[sizeof block];
        std::memcpy(bytes, block.data(), sizeof block);
        usable = file.Write(0, std::span<const uint8_t>(bytes, (2 + words.size()) * sizeof(uint32_t)));
    }
    UnlockRange(file.Descriptor(), TLockRange::State);
    return usable;
}

// How long the state lock is waited for around a mutex's owner record.
constexpr auto OwnerRecordTimeout = std::chrono::milliseconds(100);

// A mutex's owner record: process and thread, (0, 0) when free. Written and
// read under the state lock, so that nobody sees half of one owner and half
// of the next.
struct TOwner {
    pid_t Process = 0, Thread = 0;
};

bool ReadOwner(TSharedFile& file, TOwner& owner) {
    if (!LockRangeBy(file.Descriptor(), TLockRange::State, Clock::now() + OwnerRecordTimeout)) return false;
    uint8_t bytes[8];
    const bool read = file.Read(OwnerProcessOffset, bytes);
    UnlockRange(file.Descriptor(), TLockRange::State);
    uint32_t words[2];
    std::memcpy(words, bytes, sizeof words);
    owner = {static_cast<pid_t>(words[0]), static_cast<pid_t>(words[1])};
    return read;
}

void WriteOwner(TSharedFile& file, TOwner owner) {
    const bool locked = LockRangeBy(file.Descriptor(), TLockRange::State, Clock::now() + OwnerRecordTimeout);
    const uint32_t words[2] = {static_cast<uint32_t>(owner.Process), static_cast<uint32_t>(owner.Thread)};
    uint8_t bytes[sizeof words];
    std::memcpy(bytes, words, sizeof words);
    file.Write(OwnerProcessOffset, bytes);
    if (locked) UnlockRange(file.Descriptor(), TLockRange::State);
}

// The owner a mutex's file names is a thread that has ended in another
// process that lives on: nothing will release its lock.
bool OwnerGone(TSharedFile& file) {
    TOwner owner;
    return ReadOwner(file, owner) && owner.Process > 0 && owner.Thread > 0 && owner.Process != getpid() &&
           ProcessAlive(owner.Process) && !ThreadAlive(owner.Process, owner.Thread);
}

// Which thread of this process owns a mutex and how often, for every object
// of the process on the same file, and the process's hold of its lock range
// (a descriptor of its own, so that closing one object keeps the hold).
struct TProcessHold {
    explicit TProcessHold(int fd) : Fd(fd) {}
    ~TProcessHold() { close(Fd); }
    TProcessHold(const TProcessHold&) = delete;
    TProcessHold& operator=(const TProcessHold&) = delete;

    const int Fd;
    const pid_t Process = getpid(); // a forked child shares Fd's locks with its parent: it makes a hold of its own
    std::mutex Lock;
    std::condition_variable Released;
    pid_t OwnerThread = 0; // a thread taking or holding it
    uint32_t Depth = 0;    // 0 while being taken
};

// One hold per process and file; a forked child makes its own.
std::shared_ptr<TProcessHold> HoldOf(const TSharedFile& file) {
    using TKey = std::tuple<pid_t, dev_t, ino_t>;
    static std::mutex lock;
    static auto* const holds = new std::map<TKey, std::weak_ptr<TProcessHold>>;
    struct stat status {};
    if (fstat(file.Descriptor(), &status) != 0) return nullptr;
    const TKey key{getpid(), status.st_dev, status.st_ino};
    const std::lock_guard guard(lock);
    std::erase_if(*holds, [](const auto& entry) { return entry.second.expired(); });
    if (auto hold = (*holds)[key].lock()) return hold;
    const int fd = file.Reopen();
    if (fd < 0) return nullptr;
    auto hold = std::make_shared<TProcessHold>(fd);
    (*holds)[key] = hold;
    return hold;
}

class TPosixMutex final : public TNamedMutex {
public:
    TPosixMutex(std::unique_ptr<TSharedFile> file, std::shared_ptr<TProcessHold> hold)
        : FFile(std::move(file)), FHold(std::move(hold)) {}

    ~TPosixMutex() override {
        if (FHold && FHold->Process != getpid()) LeaveParentsHold();
        while (FHold && FDepth > 0 && Owner() == CurrentThread()) Release();
    }

    TWaitResult Wait(uint32_t milliseconds) override {
        const pid_t me = CurrentThread();
        const auto deadline = DeadlineAfter(milliseconds);
        if (!OwnHold()) return TWaitResult::wrFailed;
        TProcessHold& hold = *FHold;
        std::unique_lock lock(hold.Lock);
        if (hold.OwnerThread == me && hold.Depth > 0) return Taken(hold, hold.Depth + 1, TWaitResult::wrSignalled);
        while (hold.OwnerThread != 0) {
            if (hold.Depth > 0 && !ThreadAlive(getpid(), hold.OwnerThread)) {
                // Its owner ended holding it: ours now.
                hold.OwnerThread = me;
                RecordOwner(getpid(), me);
                return Taken(hold, 1, TWaitResult::wrAbandoned);
            }
            if (Clock::now() >= deadline) return TWaitResult::wrTimeout;
            hold.Released.wait_for(lock, SliceUntil(deadline));
        }
        hold.OwnerThread = me; // taking it: the others of this process wait
        hold.Depth = 0;
        lock.unlock();
        const TWaitResult result = TakeRange(me, deadline);
        lock.lock();
        if (result == TWaitResult::wrSignalled || result == TWaitResult::wrAbandoned) return Taken(hold, 1, result);
        hold.OwnerThread = 0;
        hold.Released.notify_all();
        return result;
    }

    void Release() override {
        if (!OwnHold()) return;
        TProcessHold& hold = *FHold;
        const std::lock_guard lock(hold.Lock);
        if (hold.OwnerThread != CurrentThread() || hold.Depth == 0 || FDepth == 0) return;
        --FDepth;
        if (--hold.Depth > 0) return;
        RecordOwner(0, 0);
        UnlockRange(hold.Fd, TLockRange::Hold);
        FFile->AdvanceAndWake(ReleasesOffset);
        hold.OwnerThread = 0;
        hold.Released.notify_all();
    }

private:
    // The hold of this process: after a fork the parent's is left to the
    // parent (kept, never destroyed here: a parent's thread may have held its
    // lock at the fork) and the child makes its own. False without one.
    bool OwnHold() {
        if (FHold && FHold->Process != getpid()) {
            LeaveParentsHold();
            FHold = HoldOf(*FFile);
        }
        return FHold != nullptr;
    }

    void LeaveParentsHold() {
        static auto* const left = new std::vector<std::shared_ptr<TProcessHold>>;
        left->push_back(std::move(FHold));
        FDepth = 0;
    }

    pid_t Owner() {
        const std::lock_guard lock(FHold->Lock);
        return FHold->OwnerThread;
    }

    TWaitResult Taken(TProcessHold& hold, uint32_t depth, TWaitResult result) {
        hold.Depth = depth;
        ++FDepth;
        return result;
    }

    void RecordOwner(pid_t process, pid_t thread) { WriteOwner(*FFile, {process, thread}); }

    // The lock range between processes; the owner named in the file when it
    // is taken says whether the last owner ended without releasing it.
    TWaitResult TakeRange(pid_t me, Clock::time_point deadline) {
        const int fd = FHold->Fd;
        for (;;) {
            const uint32_t seen = FFile->ReadWord(ReleasesOffset);
            if (TryLockRange(fd, TLockRange::Hold)) {
                TOwner last;
                const bool abandoned = ReadOwner(*FFile, last) && (last.Process != 0 || last.Thread != 0);
                RecordOwner(getpid(), me);
                return abandoned ? TWaitResult::wrAbandoned : TWaitResult::wrSignalled;
            }
            if (errno != EAGAIN && errno != EACCES) return TWaitResult::wrFailed;
            if (OwnerGone(*FFile)) return TWaitResult::wrFailed;
            if (Clock::now() >= deadline) return TWaitResult::wrTimeout;
            FFile->WaitWhile(ReleasesOffset, seen, SliceUntil(deadline));
        }
    }

    std::unique_ptr<TSharedFile> FFile;
    std::shared_ptr<TProcessHold> FHold;
    uint32_t FDepth = 0; // holds taken through this object; changed under the hold's lock
};

class TPosixEvent final : public TNamedEvent {
public:
    TPosixEvent(std::unique_ptr<TSharedFile> file, bool manualReset)
        : FFile(std::move(file)), FManualReset(manualReset) {}

    TWaitResult Wait(uint32_t milliseconds) override {
        const auto deadline = DeadlineAfter(milliseconds);
        for (;;) {
            // Read the wake-up count before the state: a Set after this read
            // changes the count, so the sleep below returns at once.
            const uint32_t seen = FFile->ReadWord(WakeupsOffset);
            if (TryConsume()) return TWaitResult::wrSignalled;
            if (Clock::now() >= deadline) return TWaitResult::wrTimeout;
            FFile->WaitWhile(WakeupsOffset, seen, SliceUntil(deadline));
        }
    }

    bool IsSignalled() override { return FFile->ReadWord(SignalledOffset) == 1; }

    void Set() override {
        FFile->WriteWord(SignalledOffset, 1);
        FFile->AdvanceAndWake(WakeupsOffset);
    }

    void Reset() override { FFile->WriteWord(SignalledOffset, 0); }

private:
    bool TryConsume() {
        if (!IsSignalled()) return false;
        if (FManualReset) return true;
        // One waiter takes an auto-reset event: the state lock between
        // processes, this object's lock between this process's threads.
        const std::lock_guard guard(FConsumeLock);
        const int fd = FFile->Descriptor();
        if (!LockRangeBy(fd, TLockRange::State, Clock::now() + ConsumeTimeout)) return false;
        const bool consumed = IsSignalled() && FFile->WriteWord(SignalledOffset, 0);
        UnlockRange(fd, TLockRange::State);
        return consumed;
    }

    std::unique_ptr<TSharedFile> FFile;
    const bool FManualReset;
    std::mutex FConsumeLock;
};

bool ValidMutex(const TSharedFile&) { return true; }

bool ValidEvent(const TSharedFile& file) { return file.ReadWord(ManualResetOffset) <= 1; }

std::unique_ptr<TNamedEvent> MakeEvent(const std::string& name, bool mayCreate, bool manualReset) {
    bool created = false;
    auto file = TSharedFile::Open(name, mayCreate, created);
    const std::array<uint32_t, 3> words{manualReset ? 1u : 0u, 0, 0};
    if (!file || !EnsureBlock(*file, EventBlockKind, words, mayCreate, ValidEvent)) return nullptr;
    const bool manual = file->ReadWord(ManualResetOffset) == 1; // an existing event keeps its kind
    return std::make_unique<TPosixEvent>(std::move(file), manual);
}

class TPosixSharedMemory final : public TSharedMemory {
public:
    TPosixSharedMemory(std::unique_ptr<TSharedFile> file, size_t size, bool writable)
        : FFile(std::move(file)), FSize(size), FWritable(writable) {}

    size_t Size() const override { return FSize; }

    bool Read(size_t offset, std::span<uint8_t> bytes) override {
        return Fits(offset, bytes.size()) && FFile->Read(offset, bytes);
    }

    bool Write(size_t offset, std::span<const uint8_t> bytes) override {
        return FWritable && Fits(offset, bytes.size()) && FFile->Write(offset, bytes);
    }

private:
    bool Fits(size_t offset, size_t count) const { return offset <= FSize && count <= FSize - offset; }

    std::unique_ptr<TSharedFile> FFile;
    const size_t FSize;
    const bool FWritable;
};

} // namespace

std::unique_ptr<TNamedMutex> TNamedMutex::Create(const std::string& name) {
    bool created = false;
    auto file = TSharedFile::Open(name, true, created);
    const std::array<uint32_t, 3> words{0, 0, 0};
    if (!file || !EnsureBlock(*file, MutexBlockKind, words, true, ValidMutex)) return nullptr;
    if (LockedElsewhere(file->Descriptor(), TLockRange::Hold) && OwnerGone(*file)) {
        // Held for ever: the name gets a new mutex, the stuck one stays with its holder.
        file->Unname();
        file = TSharedFile::Open(name, true, created);
        if (!file || !EnsureBlock(*file, MutexBlockKind, words, true, ValidMutex)) return nullptr;
    }
    auto hold = HoldOf(*file);
    if (!hold) return nullptr;
    return std::make_unique<TPosixMutex>(std::move(file), std::move(hold));
}

std::unique_ptr<TNamedEvent> TNamedEvent::Create(const std::string& name, bool manualReset) {
    return MakeEvent(name, true, manualReset);
}

std::unique_ptr<TNamedEvent> TNamedEvent::Open(const std::string& name) { return MakeEvent(name, false, false); }

std::unique_ptr<TSharedMemory> TSharedMemory::Create(const std::string& name, size_t size) {
    if (size == 0) return nullptr;
    bool created = false;
    auto file = TSharedFile::Open(name, true, created);
    if (!file || !file->EnsureSize(size)) return nullptr;
    return std::make_unique<TPosixSharedMemory>(std::move(file), size, true);
}

std::unique_ptr<TSharedMemory> TSharedMemory::Open(const std::string& name, size_t size, bool writable) {
    if (size == 0) return nullptr;
    bool created = false;
    auto file = TSharedFile::Open(name, false, created);
    if (!file || file->CurrentSize() < size) return nullptr;
    return std::make_unique<TPosixSharedMemory>(std::move(file), size, writable);
}

} // namespace Varno::Common::DebugTools::Shared
