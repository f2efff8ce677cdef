#pragma once
// Deferred work: Defer starts a procedure on a worker thread of its own and
// returns an IDeferred through which the caller waits for it (WaitFor) or
// abandons it (Cancel: the worker is told to terminate and frees itself when
// it ends). DeferList makes one IDeferred of a group. Dropping the last
// reference to an IDeferred cancels what was not waited for.

#include <memory>
#include <mutex>
#include <vector>

#include "foundation/smp/SMPThread.h"

namespace Varno::Common::SMP {

// {1A6F6EF8-9D6C-4917-8AD5-E91F91EA7240}
class IDeferred {
public:
    virtual ~IDeferred() = default;
    virtual void Cancel() = 0;
    // Waits until the work has ended. Work that raised raises the same
    // exception here (after the worker is freed), so a failure is not lost.
    virtual void WaitFor() = 0;
};
using PDeferred = std::shared_ptr<IDeferred>;

// A list of deferred items that several threads may fill; entries may be null.
class TInterfaceList {
public:
    void Add(PDeferred item);
    void Clear();
    size_t Count() const;
    // A copy of the entries, taken under the list's lock.
    std::vector<PDeferred> LockedCopy() const;

private:
    mutable std::mutex FLock;
    std::vector<PDeferred> FItems;
};

class TDeferred final : public IDeferred {
public:
    // Keeps thread and starts it if it is suspended.
    explicit TDeferred(std::unique_ptr<TSMPThread> thread);
    ~TDeferred() override;
    void Cancel() override;
    void WaitFor() override;
    // Whether a thread is still held (neither waited for nor cancelled).
    bool HoldsThread() const noexcept { return FThread != nullptr; }

private:
    std::unique_ptr<TSMPThread> FThread;
};

class TDeferredList final : public IDeferred {
public:
    explicit TDeferredList(const TInterfaceList& list);
    // Takes the entries over as they are (no copy, so nothing can fail).
    explicit TDeferredList(std::vector<PDeferred>&& items) noexcept;
    ~TDeferredList() override;
    void Cancel() override;
    // Waits for every entry in order, also when one raises; then raises the first failure.
    void WaitFor() override;

private:
    std::vector<PDeferred> FList;
};

PDeferred Defer(TDeferredProcedureReference proc, void* data);
PDeferred DeferList(const TInterfaceList& list);

} // namespace Varno::Common::SMP
