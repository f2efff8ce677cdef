/*
 * Wraps a worker thread in an object that is either waited for or cancelled, and groups such
 * objects. Defer creates a suspended thread and TDeferred's constructor starts it; afterwards
 * WaitFor or Cancel gives the thread up, and a later call of either finds none and does nothing. A
 * TDeferredList works on its own copy of the entries, so later changes to the source list do not
 * reach it.
 */
#include "foundation/smp/Deferred.h"

#include <exception>
#include <utility>

namespace Varno::Common::SMP {

void TInterfaceList::Add(PDeferred item) {
    std::lock_guard lock(FLock);
    FItems.push_back(std::move(item));
}

void TInterfaceList::Clear() {
    std::lock_guard lock(FLock);
    FItems.clear();
}

size_t TInterfaceList::Count() const {
    std::lock_guard lock(FLock);
    return FItems.size();
}

// Callers can wait on the copy without holding the lock, so other threads may go on adding.
std::vector<PDeferred> TInterfaceList::LockedCopy() const {
    std::lock_guard lock(FLock);
    return FItems;
}

TDeferred::TDeferred(std::unique_ptr<TSMPThread> thread) : FThread(std::move(thread)) {
    if (FThread && FThread->GetSuspended()) FThread->Start();
}

TDeferred::~TDeferred() { Cancel(); }

void TDeferred::WaitFor() {
    if (!FThread) return;
    FThread->WaitFor();
    // Read after the join, when the worker can no longer write it, and kept before reset frees the
    // thread object that holds it.
    const std::exception_ptr failure = FThread->GetFatalException();
    FThread.reset();
    if (failure) std::rethrow_exception(failure);
}

void TDeferred::Cancel() {
    if (!FThread) return;
    TSMPThread::ReleaseOnTerminate(std::move(FThread));
    FThread = nullptr;
}

TDeferredList::TDeferredList(const TInterfaceList& list) : FList(list.LockedCopy()) {}

TDeferredList::TDeferredList(std::vector<PDeferred>&& items) noexcept : FList(std::move(items)) {}

TDeferredList::~TDeferredList() { Cancel(); }

void TDeferredList::WaitFor() {
    std::exception_ptr first;
    for (const PDeferred& item : FList) {
        if (!item) continue;
        try {
            item->WaitFor();
        } catch (...) {
            // Caught so that the remaining entries are still waited for; later failures are
            // dropped.
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

void TDeferredList::Cancel() {
    for (PDeferred& item : FList) {
        if (!item) continue;
        item->Cancel();
        item.reset();
    }
}

PDeferred Defer(TDeferredProcedureReference proc, void* data) {
    return std::make_shared<TDeferred>(std::make_unique<TProcThread>(std::move(proc), data));
}

PDeferred DeferList(const TInterfaceList& list) { return std::make_shared<TDeferredList>(list); }

} // namespace Varno::Common::SMP
