#pragma once
// Named objects shared between processes: the viewer channel's mutexes,
// events and transfer buffer.
//
// Windows: kernel objects (CreateMutexW, CreateEventW, file mappings), which
// end with their last handle.
// Linux: files of the current user in /dev/shm, named "<name>.uid<user id>"
// (platform/posix/SharedFile.h): no mapping that another process can cut
// short and no lock word that it can corrupt; every value read is checked,
// every wait bounded. The last process that holds an object removes it.
//
// Every object is made for the current user only: on Windows its DACL grants
// the process token's user alone; on Linux the file has mode 0600 and an
// existing one owned by another user, writable by others or not a regular
// file is refused (the factory returns null). An object whose bytes are
// damaged (or whose creator never finished it) is made anew by Create.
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
#include <span>
#include <string>

namespace Varno::Common::DebugTools::Shared {

enum class TWaitResult { wrSignalled, wrAbandoned, wrTimeout, wrFailed };

class TNamedMutex { // Windows: CreateMutexW; Linux: a lock range of its file
public:
    static std::unique_ptr<TNamedMutex> Create(const std::string& name); // create or open, not owned; null on failure
    virtual ~TNamedMutex() = default;
    virtual TWaitResult Wait(uint32_t milliseconds) = 0; // 0 = try; wrAbandoned: owner died, now ours
    virtual void Release() = 0;
};

class TNamedEvent { // Windows: CreateEventW; Linux: a state flag and a futex word in its file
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
    virtual size_t Size() const = 0;
    // Copies bytes out of or into the object at offset; false when they do
    // not lie within Size(), the object was opened read-only, or it cannot be
    // reached. (Linux: what another process cut off reads as zeros.)
    virtual bool Read(size_t offset, std::span<uint8_t> bytes) = 0;
    virtual bool Write(size_t offset, std::span<const uint8_t> bytes) = 0;
};

} // namespace Varno::Common::DebugTools::Shared
