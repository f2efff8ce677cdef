#pragma once
// Named objects shared between processes: the viewer channel's mutexes,
// events and transfer buffer.
//
// Windows: kernel objects (CreateMutexW, CreateEventW, file mappings).
// Linux: our own layer on POSIX shared memory ("/" + name in the shm
// namespace): robust process-shared pthread mutexes, and events made of futex
// words that no dead process can leave held. Objects persist in the shm
// namespace after the processes that made them have ended.
//
// Every object is made for the current user only: on Windows its DACL grants
// the process token's user alone; on Linux the shm object has mode 0600 and an
// existing object owned by another user, or writable by others, is refused
// (the factory returns null).
// Handles are not inherited by child processes.
//
// A mutex is owned by the thread that acquired it, as a Windows mutex is: the
// owner may wait again and then releases once per successful wait; Release on
// any other thread does nothing; a thread or process that ends holding it
// leaves it abandoned (the next Wait gives wrAbandoned and owns it). Release
// through the object that waited; destroying that object on the owning
// thread releases what it still holds.
// Waits take milliseconds; 0 only tries, 0xFFFFFFFF (INFINITE) has no limit.
// The factories never throw; a failure gives null.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Varno::Common::DebugTools::Shared {

enum class TWaitResult { wrSignalled, wrAbandoned, wrTimeout, wrFailed };

class TNamedMutex { // Windows: CreateMutexW; Linux: robust process-shared pthread mutex in shm
public:
    static std::unique_ptr<TNamedMutex> Create(const std::string& name); // create or open, not owned; null on failure
    virtual ~TNamedMutex() = default;
    virtual TWaitResult Wait(uint32_t milliseconds) = 0; // 0 = try; wrAbandoned: owner died, now ours
    virtual void Release() = 0;
};

class TNamedEvent { // Windows: CreateEventW; Linux: robust mutex + condition variable + state in shm
public:
    static std::unique_ptr<TNamedEvent> Create(const std::string& name,
                                               bool manualReset);      // create or open; not signalled when created
    static std::unique_ptr<TNamedEvent> Open(const std::string& name); // null if absent
    virtual ~TNamedEvent() = default;
    virtual TWaitResult Wait(uint32_t milliseconds) = 0; // auto-reset: a successful wait clears it
    virtual bool IsSignalled() = 0;                      // test without waiting and without clearing
    virtual void Set() = 0;
    virtual void Reset() = 0;
};

class TSharedMemory {
public:
    static std::unique_ptr<TSharedMemory> Create(const std::string& name, size_t size);              // viewer side
    static std::unique_ptr<TSharedMemory> Open(const std::string& name, size_t size, bool writable); // null if absent
    virtual ~TSharedMemory() = default;
    virtual uint8_t* Data() = 0;
    virtual size_t Size() const = 0;
};

} // namespace Varno::Common::DebugTools::Shared
