// Named shared objects on POSIX shared memory.
//
// Each object is one shm object "/" + name holding a block of
// SharedObjectLayout.h. The process that creates the name (O_CREAT|O_EXCL)
// initialises the block and then sets its ready word; every other process
// waits a bounded time for that word before it uses the block. Mutexes are
// robust, so a process that dies holding one leaves it abandoned rather than
// locked for ever; events are futex words that a dead process cannot hold.
#include "diagnostics/channel/SharedObjects.h"

#include "diagnostics/channel/platform/posix/SharedObjectLayout.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <ctime>
#include <new>
#include <thread>

namespace Varno::Common::DebugTools::Shared {
namespace {

using namespace Posix;
using Clock = std::chrono::steady_clock;

// A wait of this many milliseconds has no limit (as INFINITE on Windows).
constexpr uint32_t WaitForever = 0xFFFFFFFF;
// How long an opener waits for the creator to finish a block.
constexpr auto InitialisationTimeout = std::chrono::seconds(1);
// A waiter on an event looks at its state at least this often, so that a
// setter that died between changing the state and waking the waiters cannot
// strand them.
constexpr auto EventWaitSlice = std::chrono::milliseconds(100);

std::string ShmName(const std::string& name) { return "/" + name; }

// Only objects of the current user that nobody else may write are used.
bool Trusted(int fd, struct stat& status) {
    if (fstat(fd, &status) != 0) return false;
    return status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

class TMapping {
public:
    TMapping() = default;
    TMapping(void* address, size_t size) : FAddress(address), FSize(size) {}
    TMapping(const TMapping&) = delete;
    TMapping& operator=(const TMapping&) = delete;
    TMapping(TMapping&& other) noexcept : FAddress(other.FAddress), FSize(other.FSize) { other.FAddress = nullptr; }
    ~TMapping() {
        if (FAddress != nullptr) munmap(FAddress, FSize);
    }
    void* Address() const { return FAddress; }
    size_t Size() const { return FSize; }

private:
    void* FAddress = nullptr;
    size_t FSize = 0;
};

TMapping MapFd(int fd, size_t size, bool writable) {
    void* address = mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (address == MAP_FAILED) return {};
    return TMapping(address, size);
}

// Creates the block of the name (and initialises it with initialise, which
// returns false on failure) or opens the existing one, waiting for its creator.
template <class TBlock, class TInitialise>
TMapping MapBlock(const std::string& name, uint32_t kind, bool mayCreate, TInitialise initialise) {
    const std::string path = ShmName(name);
    constexpr size_t size = sizeof(TBlock);
    // Two rounds: the name may vanish between a failed create and the open.
    for (int round = 0; round < 2; ++round) {
        if (mayCreate) {
            int fd = shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
            if (fd >= 0) {
                if (fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
                    close(fd);
                    shm_unlink(path.c_str());
                    return {};
                }
                TMapping mapping = MapFd(fd, size, true);
                if (mapping.Address() == nullptr) {
                    shm_unlink(path.c_str());
                    return {};
                }
                auto* block = static_cast<TBlock*>(mapping.Address());
                block->Header.Kind = kind;
                if (!initialise(*block)) {
                    shm_unlink(path.c_str());
                    return {};
                }
                block->Header.Ready.store(1, std::memory_order_release);
                return mapping;
            }
            if (errno != EEXIST) return {};
        }
        int fd = shm_open(path.c_str(), O_RDWR, 0);
        if (fd < 0) {
            if (errno == ENOENT && mayCreate) continue;
            return {};
        }
        const auto deadline = Clock::now() + InitialisationTimeout;
        struct stat status {};
        for (;;) {
            if (!Trusted(fd, status)) {
                close(fd);
                return {};
            }
            // The creator sets the whole size at once: any other size is another kind of object.
            if (static_cast<size_t>(status.st_size) == size) break;
            if (status.st_size != 0 || Clock::now() >= deadline) {
                close(fd);
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        TMapping mapping = MapFd(fd, size, true);
        if (mapping.Address() == nullptr) return {};
        auto* block = static_cast<TBlock*>(mapping.Address());
        while (block->Header.Ready.load(std::memory_order_acquire) != 1) {
            if (Clock::now() >= deadline) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (block->Header.Kind != kind) return {};
        return mapping;
    }
    return {};
}

timespec RealtimeAfter(Clock::duration wait) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    const long long total = static_cast<long long>(now.tv_nsec) + nanoseconds % 1000000000LL;
    timespec at{};
    at.tv_sec = now.tv_sec + static_cast<time_t>(nanoseconds / 1000000000LL + total / 1000000000LL);
    at.tv_nsec = static_cast<long>(total % 1000000000LL);
    return at;
}

enum class TLock { Taken, Recovered, Timeout, Failed };

// Locks a robust mutex: only tries when the deadline has passed, has no limit
// when forever. A dead owner's lock is taken over and made consistent
// (Recovered).
TLock LockRobust(pthread_mutex_t& mutex, bool forever, Clock::time_point deadline) {
    int result;
    if (forever) {
        result = pthread_mutex_lock(&mutex);
    } else {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            result = pthread_mutex_trylock(&mutex);
        } else {
            const timespec at = RealtimeAfter(left); // pthread_mutex_timedlock measures CLOCK_REALTIME
            result = pthread_mutex_timedlock(&mutex, &at);
        }
    }
    switch (result) {
    case 0: return TLock::Taken;
    case EOWNERDEAD:
        if (pthread_mutex_consistent(&mutex) == 0) return TLock::Recovered;
        pthread_mutex_unlock(&mutex);
        return TLock::Failed;
    case EBUSY:
    case ETIMEDOUT: return TLock::Timeout;
    default: return TLock::Failed;
    }
}

class TPosixMutex final : public TNamedMutex {
public:
    explicit TPosixMutex(TMapping mapping)
        : FMapping(std::move(mapping)), FBlock(static_cast<TMutexBlock*>(FMapping.Address())) {}

    ~TPosixMutex() override {
        // Unmapping a held robust mutex would leave the thread's robust list
        // pointing into nothing; what this object holds is released first.
        if (FOwner.load() == std::this_thread::get_id()) {
            for (; FDepth > 0; --FDepth) pthread_mutex_unlock(&FBlock->Mutex);
        }
    }

    TWaitResult Wait(uint32_t milliseconds) override {
        const TLock lock = LockRobust(FBlock->Mutex, milliseconds == WaitForever,
                                      Clock::now() + std::chrono::milliseconds(milliseconds));
        if (lock == TLock::Timeout) return TWaitResult::wrTimeout;
        if (lock == TLock::Failed) return TWaitResult::wrFailed;
        FOwner.store(std::this_thread::get_id());
        ++FDepth;
        return lock == TLock::Recovered ? TWaitResult::wrAbandoned : TWaitResult::wrSignalled;
    }

    void Release() override {
        if (FOwner.load() != std::this_thread::get_id() || FDepth == 0) return;
        if (--FDepth == 0) FOwner.store(std::thread::id());
        pthread_mutex_unlock(&FBlock->Mutex);
    }

private:
    TMapping FMapping;
    TMutexBlock* FBlock;
    std::atomic<std::thread::id> FOwner{};
    uint32_t FDepth = 0; // holds taken through this object; changed by the owner only
};

// Sleeps while word holds expected, for at most wait. Process-shared: no
// FUTEX_PRIVATE_FLAG.
void FutexWait(std::atomic<uint32_t>& word, uint32_t expected, Clock::duration wait) {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    timespec relative{};
    relative.tv_sec = static_cast<time_t>(nanoseconds / 1000000000LL);
    relative.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT, expected, &relative, nullptr, 0);
}

void FutexWakeAll(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex is a plain 32-bit word");

// No lock and no condition variable: a process-shared condition variable
// whose waiter was killed blocks every later broadcast for ever.
class TPosixEvent final : public TNamedEvent {
public:
    explicit TPosixEvent(TMapping mapping)
        : FMapping(std::move(mapping)), FBlock(static_cast<TEventBlock*>(FMapping.Address())) {}

    TWaitResult Wait(uint32_t milliseconds) override {
        if (TryConsume()) return TWaitResult::wrSignalled;
        if (milliseconds == 0) return TWaitResult::wrTimeout;
        const bool forever = milliseconds == WaitForever;
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            // Read the wake-up count before the state: a Set after this read
            // changes the count, so the sleep below returns at once.
            const uint32_t seen = FBlock->Wakeups.load(std::memory_order_acquire);
            if (TryConsume()) return TWaitResult::wrSignalled;
            const auto now = Clock::now();
            if (!forever && now >= deadline) return TWaitResult::wrTimeout;
            FutexWait(FBlock->Wakeups, seen,
                      forever ? EventWaitSlice : std::min<Clock::duration>(deadline - now, EventWaitSlice));
        }
    }

    bool IsSignalled() override { return FBlock->Signalled.load(std::memory_order_acquire) != 0; }

    void Set() override {
        FBlock->Signalled.store(1, std::memory_order_release);
        FBlock->Wakeups.fetch_add(1, std::memory_order_acq_rel);
        FutexWakeAll(FBlock->Wakeups);
    }

    void Reset() override { FBlock->Signalled.store(0, std::memory_order_release); }

private:
    bool TryConsume() {
        if (FBlock->ManualReset != 0) return FBlock->Signalled.load(std::memory_order_acquire) != 0;
        uint32_t expected = 1;
        return FBlock->Signalled.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    }

    TMapping FMapping;
    TEventBlock* FBlock;
};

bool InitialiseMutex(TMutexBlock& block) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    const bool made = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                      pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                      pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                      pthread_mutex_init(&block.Mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return made;
}

bool InitialiseEvent(TEventBlock& block, bool manualReset) {
    block.ManualReset = manualReset ? 1 : 0;
    block.Signalled.store(0, std::memory_order_relaxed);
    block.Wakeups.store(0, std::memory_order_relaxed);
    return true;
}

class TPosixSharedMemory final : public TSharedMemory {
public:
    explicit TPosixSharedMemory(TMapping mapping) : FMapping(std::move(mapping)) {}
    uint8_t* Data() override { return static_cast<uint8_t*>(FMapping.Address()); }
    size_t Size() const override { return FMapping.Size(); }

private:
    TMapping FMapping;
};

} // namespace

std::unique_ptr<TNamedMutex> TNamedMutex::Create(const std::string& name) {
    TMapping mapping = MapBlock<TMutexBlock>(name, MutexBlockKind, true, InitialiseMutex);
    if (mapping.Address() == nullptr) return nullptr;
    return std::make_unique<TPosixMutex>(std::move(mapping));
}

std::unique_ptr<TNamedEvent> TNamedEvent::Create(const std::string& name, bool manualReset) {
    TMapping mapping = MapBlock<TEventBlock>(
        name, EventBlockKind, true, [manualReset](TEventBlock& block) { return InitialiseEvent(block, manualReset); });
    if (mapping.Address() == nullptr) return nullptr;
    return std::make_unique<TPosixEvent>(std::move(mapping));
}

std::unique_ptr<TNamedEvent> TNamedEvent::Open(const std::string& name) {
    // Never creates, so never initialises.
    TMapping mapping = MapBlock<TEventBlock>(name, EventBlockKind, false, [](TEventBlock&) { return false; });
    if (mapping.Address() == nullptr) return nullptr;
    return std::make_unique<TPosixEvent>(std::move(mapping));
}

std::unique_ptr<TSharedMemory> TSharedMemory::Create(const std::string& name, size_t size) {
    if (size == 0) return nullptr;
    const std::string path = ShmName(name);
    int fd = shm_open(path.c_str(), O_RDWR | O_CREAT, S_IRUSR | S_IWUSR);
    if (fd < 0) return nullptr;
    struct stat status {};
    if (!Trusted(fd, status) ||
        (static_cast<size_t>(status.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0)) {
        close(fd);
        return nullptr;
    }
    TMapping mapping = MapFd(fd, size, true);
    if (mapping.Address() == nullptr) return nullptr;
    return std::make_unique<TPosixSharedMemory>(std::move(mapping));
}

std::unique_ptr<TSharedMemory> TSharedMemory::Open(const std::string& name, size_t size, bool writable) {
    if (size == 0) return nullptr;
    const std::string path = ShmName(name);
    int fd = shm_open(path.c_str(), writable ? O_RDWR : O_RDONLY, 0);
    if (fd < 0) return nullptr;
    struct stat status {};
    if (!Trusted(fd, status) || static_cast<size_t>(status.st_size) < size) {
        close(fd);
        return nullptr;
    }
    TMapping mapping = MapFd(fd, size, writable);
    if (mapping.Address() == nullptr) return nullptr;
    return std::make_unique<TPosixSharedMemory>(std::move(mapping));
}

} // namespace Varno::Common::DebugTools::Shared
