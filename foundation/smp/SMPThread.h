#pragma once
// Worker threads spread over the processors of the process.
//
// TSMPThread is a thread object in the manner of a platform thread class: it
// is created suspended, started with Start, asked to stop with Terminate (the
// work reads GetTerminated and returns), joined with WaitFor, and may be handed
// over to free itself when it ends (ReleaseOnTerminate). Each new thread gets
// the next ideal processor of a process-wide rotating counter.
//
// TProcThread runs one procedure with one data pointer, inside a COM
// single-threaded apartment on Windows.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Varno::Common::SMP {

// A procedure run as deferred work; it receives the data pointer given with it.
using TDeferredProcedureReference = std::function<void(void*)>;

class TSMPThread {
public:
    // Always created suspended: a C++ base class cannot run the derived class's
    // Execute before the derived part exists. Start runs it.
    TSMPThread();
    // Asks an unfinished thread to terminate and waits for it.
    virtual ~TSMPThread();
    TSMPThread(const TSMPThread&) = delete;
    TSMPThread& operator=(const TSMPThread&) = delete;

    // Starts a suspended thread; does nothing when it runs already.
    void Start();
    bool GetSuspended() const noexcept;
    void Terminate() noexcept { FTerminated.store(true, std::memory_order_release); }
    bool GetTerminated() const noexcept { return FTerminated.load(std::memory_order_acquire); }
    // Execute has returned (or raised).
    bool GetFinished() const;
    // Waits until Execute has returned; returns at once for a thread never started.
    void WaitFor();
    // What Execute raised, or null.
    std::exception_ptr GetFatalException() const noexcept { return FFatalException; }

    // The ideal processor given at creation: an index below the processor
    // count, or -1 on a single-processor process (none given).
    int32_t GetIdealProcessor() const noexcept { return FIdealProcessor; }

    // Processors in the process's affinity mask, at least 1.
    static int32_t RecommendedThreadCount() noexcept;
    // The rotating counter's current value (for diagnostics and tests).
    static int32_t IdealProcessorCounter() noexcept;
    // The TSMPThread running on the calling thread, or null.
    static TSMPThread* Current() noexcept;
    // Whether the worker running on the calling thread has been asked to terminate.
    static bool CurrentTerminated() noexcept;

    // Frees thread now if it has finished or never started; otherwise asks it
    // to terminate and lets it free itself when Execute returns.
    static void ReleaseOnTerminate(std::unique_ptr<TSMPThread> thread);

protected:
    virtual void Execute() = 0;

private:
    void Run();

    std::thread FThread;
    mutable std::mutex FLock;
    std::atomic<bool> FTerminated{false};
    bool FStarted = false;
    bool FFinished = false;
    bool FFreeOnTerminate = false;
    int32_t FIdealProcessor = -1;
    std::exception_ptr FFatalException;
};

class TProcThread final : public TSMPThread {
public:
    // Created suspended; keeps proc and data for Execute.
    TProcThread(TDeferredProcedureReference proc, void* data);
    // Waits for a running procedure: it refers to members of this class.
    ~TProcThread() override;

protected:
    void Execute() override;

private:
    TDeferredProcedureReference FProc;
    void* FData;
};

} // namespace Varno::Common::SMP
