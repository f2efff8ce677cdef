/*
 * Runs a derived class's Execute on a std::thread and settles who frees the object. Start launches
 * Run, which records an exception from Execute and then marks the thread finished under FLock.
 * ReleaseOnTerminate takes the same lock, so either it sees the finished mark and frees the object
 * itself, or Run sees the hand-over flag and deletes it.
 */
#include "foundation/smp/SMPThread.h"

#include <utility>

#include "foundation/smp/Processors.h"
#include "foundation/smp/platform/ThreadPlatform.h"

namespace Varno::Common::SMP {

namespace {
std::atomic<int32_t> GIdealProcessorCounter{0};
// Set by Run for the length of Execute, so code deep in the work can reach its thread object.
thread_local TSMPThread* GCurrentThread = nullptr;
} // namespace

TSMPThread::TSMPThread() {
    const uint32_t processors = ProcessorCount(CurrentProcess());
    if (processors > 1) {
        // Atomic increment; the value taken modulo the count (it may wrap).
        const int32_t value = GIdealProcessorCounter.fetch_add(1, std::memory_order_relaxed) + 1;
        // With 4 processors, counter values 1, 2, 3, 4, 5 give indexes 1, 2, 3, 0, 1. The unsigned
        // cast keeps the index from going negative once the counter wraps.
        FIdealProcessor = static_cast<int32_t>(static_cast<uint32_t>(value) % processors);
    }
}

TSMPThread::~TSMPThread() {
    if (FThread.joinable()) {
        Terminate();
        FThread.join();
    }
}

void TSMPThread::Start() {
    std::lock_guard lock(FLock);
    if (FStarted) return;
    FThread = std::thread(&TSMPThread::Run, this); // may raise: then the thread stays suspended
    FStarted = true;
}

bool TSMPThread::GetSuspended() const noexcept {
    std::lock_guard lock(FLock);
    return !FStarted;
}

bool TSMPThread::GetFinished() const {
    std::lock_guard lock(FLock);
    return FFinished;
}

void TSMPThread::WaitFor() {
    if (FThread.joinable()) FThread.join();
}

void TSMPThread::Run() {
    GCurrentThread = this;
    Platform::ApplyIdealProcessor(FIdealProcessor);
    try {
        Execute();
    } catch (...) {
        // An exception leaving a std::thread function would end the process.
        FFatalException = std::current_exception();
    }
    GCurrentThread = nullptr;
    bool freeSelf;
    {
        std::lock_guard lock(FLock);
        FFinished = true;
        freeSelf = FFreeOnTerminate;
    }
    // Handed over by ReleaseOnTerminate: nobody else refers to this object.
    if (freeSelf) delete this;
}

void TSMPThread::ReleaseOnTerminate(std::unique_ptr<TSMPThread> thread) {
    if (!thread) return;
    {
        std::lock_guard lock(thread->FLock);
        if (thread->FStarted && !thread->FFinished) {
            thread->FFreeOnTerminate = true;
            thread->Terminate();
            // Detached before the lock is released: Run may delete the object right after, and its
            // destructor would otherwise try to join the thread it runs on.
            thread->FThread.detach();
            thread.release();
            return;
        }
    }
    thread.reset(); // finished or never started: joined (if need be) and freed now
}

int32_t TSMPThread::RecommendedThreadCount() noexcept {
    const uint32_t processors = ProcessorCount(CurrentProcess());
    // A count of 0 means the mask could not be read; one thread is still usable.
    return processors == 0 ? 1 : static_cast<int32_t>(processors);
}

int32_t TSMPThread::IdealProcessorCounter() noexcept { return GIdealProcessorCounter.load(std::memory_order_relaxed); }

TSMPThread* TSMPThread::Current() noexcept { return GCurrentThread; }

bool TSMPThread::CurrentTerminated() noexcept { return GCurrentThread != nullptr && GCurrentThread->GetTerminated(); }

TProcThread::TProcThread(TDeferredProcedureReference proc, void* data) : FProc(std::move(proc)), FData(data) {}

TProcThread::~TProcThread() {
    // Joined here because FProc is destroyed before the base destructor runs, which would be too
    // late. After a hand-over the thread is detached and WaitFor returns at once.
    Terminate();
    WaitFor();
}

void TProcThread::Execute() {
    if (!FProc) return;
    Platform::TComApartment apartment; // left also when the procedure raises
    FProc(FData);
}

} // namespace Varno::Common::SMP
