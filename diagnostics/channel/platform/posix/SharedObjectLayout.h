#pragma once
// The layout of the named objects in POSIX shared memory. Every process that
// shares an object maps the same block; the first word says whether its
// creator has finished initialising it.
#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace Varno::Common::DebugTools::Shared::Posix {

// What a block holds, so that a mutex name is never opened as an event.
inline constexpr uint32_t MutexBlockKind = 0x5853544D; // "MTSX"
inline constexpr uint32_t EventBlockKind = 0x544E5645; // "EVNT"

struct TBlockHeader {
    std::atomic<uint32_t> Ready; // 0 until the creator has initialised the block, then 1
    uint32_t Kind;
};

struct TMutexBlock {
    TBlockHeader Header;
    pthread_mutex_t Mutex; // robust, process-shared, recursive
};

// An event is two words and no lock: a process that dies while it waits or
// sets leaves nothing held. Waiters sleep on Wakeups (a futex) and setters
// change Signalled before they advance Wakeups and wake them.
struct TEventBlock {
    TBlockHeader Header;
    uint32_t ManualReset;
    std::atomic<uint32_t> Signalled; // 1 while set
    std::atomic<uint32_t> Wakeups;   // advanced by every Set
};

static_assert(std::atomic<uint32_t>::is_always_lock_free, "shared words must be lock-free across processes");

} // namespace Varno::Common::DebugTools::Shared::Posix
