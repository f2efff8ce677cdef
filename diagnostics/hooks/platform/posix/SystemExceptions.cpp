// Faults inside the library's own code (SIGSEGV, SIGBUS, SIGFPE, SIGILL) are
// reported like a raise with the signal number as the code, then handed to the
// action that was installed before: these handlers never swallow a signal.
//
// A report allocates, formats and takes locks, none of which is
// async-signal-safe in general. It is safe in effect under the three
// conditions checked before reporting:
// - the signal is synchronous (si_code > 0: raised by the kernel for the
//   instruction that faulted, not sent by kill or raise), so it interrupts
//   exactly that instruction and nothing in between;
// - that instruction lies in this library's own executable segments, so the
//   thread was not inside the C library, the allocator, the C++ run-time or
//   the dynamic loader, whose non-reentrant locks are the ones a report would
//   need (malloc arenas, stdio, the loader lock) — a library function only
//   calls back into our code holding none of them;
// - this thread is not inside a report of the hooks (the per-thread guard),
//   which is the only place the locks of the process report are taken, nor
//   inside the channel's message lock, whose state a fault there may have
//   left half-changed.
// So the interrupted code holds no lock the report takes, and the report runs
// as if the faulting instruction had called it. Anything else only chains.

#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <ucontext.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "diagnostics/channel/DebugChannel.h"
#include "diagnostics/hooks/HookState.h"

namespace Varno::Common::DebugTools::Hooks {

namespace {

constexpr int WatchedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t SignalCount = sizeof(WatchedSignals) / sizeof(WatchedSignals[0]);

// The actions we replaced; written before ours is installed, read-only after.
struct sigaction PreviousActions[SignalCount];
std::atomic<bool> Installed[SignalCount];

// This object's executable segments, found once at start-up.
constexpr size_t MaxRanges = 8;
struct TCodeRange {
    uintptr_t Start;
    uintptr_t End;
};
TCodeRange CodeRanges[MaxRanges];
std::atomic<size_t> CodeRangeCount{0};

struct TRangeSearch {
    uintptr_t Anchor;
    size_t Count;
};

int CollectCodeRanges(dl_phdr_info* info, size_t /*size*/, void* data) {
    TRangeSearch& search = *static_cast<TRangeSearch*>(data);
    bool containsAnchor = false;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD) continue;
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (search.Anchor >= start && search.Anchor < start + header.p_memsz) containsAnchor = true;
    }
    if (!containsAnchor) return 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && search.Count < MaxRanges; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0) continue;
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        CodeRanges[search.Count++] = {start, start + header.p_memsz};
    }
    return 1;
}

void FindOwnCode() {
    TRangeSearch search{reinterpret_cast<uintptr_t>(&CollectCodeRanges), 0};
    dl_iterate_phdr(&CollectCodeRanges, &search);
    CodeRangeCount.store(search.Count);
}

bool InOwnCode(uintptr_t address) noexcept {
    const size_t count = CodeRangeCount.load(std::memory_order_relaxed);
    for (size_t i = 0; i < count; ++i)
        if (address >= CodeRanges[i].Start && address < CodeRanges[i].End) return true;
    return false;
}

uintptr_t FaultingInstruction(const void* context) noexcept {
    if (context == nullptr) return 0;
    const ucontext_t* machine = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<uintptr_t>(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(machine->uc_mcontext.pc);
#else
    static_cast<void>(machine);
    return 0; // unknown machine: never reported
#endif
}

size_t SignalIndex(int signal) noexcept {
    for (size_t i = 0; i < SignalCount; ++i)
        if (WatchedSignals[i] == signal) return i;
    return SignalCount;
}

// Hands the signal on as if we were not there. With a default or ignored
// action, that action is put back: a fault repeats when the instruction runs
// again and then meets it, a sent signal is sent again (ignored: dropped).
void Chain(size_t index, int signal, siginfo_t* info, void* context, bool synchronous) noexcept {
    const struct sigaction& previous = PreviousActions[index];
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        if (previous.sa_sigaction != nullptr) previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler == SIG_IGN) {
        if (synchronous) sigaction(signal, &previous, nullptr);
        return;
    }
    if (previous.sa_handler == SIG_DFL) {
        sigaction(signal, &previous, nullptr);
        if (!synchronous) raise(signal);
        return;
    }
    previous.sa_handler(signal);
}

void FaultHandler(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const size_t index = SignalIndex(signal);
    if (index == SignalCount) return;
    const bool synchronous = info != nullptr && info->si_code > 0;
    const uintptr_t instruction = FaultingInstruction(context);
    if (synchronous && instruction != 0 && InOwnCode(instruction) && !InsideReport() && !InsideDebugChannel() &&
        ReportsEnabled()) {
        const TReportScope scope;
        if (scope.Entered()) ReportSystemException(signal, instruction);
    }
    errno = savedErrno;
    Chain(index, signal, info, context, synchronous);
}

} // namespace

void InstallSystemExceptionHandlers(uint64_t /*moduleHandle*/) {
    if (CodeRangeCount.load() == 0) FindOwnCode();
    for (size_t i = 0; i < SignalCount; ++i) {
        if (Installed[i].load()) continue;
        struct sigaction action {};
        action.sa_sigaction = &FaultHandler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        struct sigaction previous {};
        if (sigaction(WatchedSignals[i], nullptr, &previous) != 0) continue;
        if (previous.sa_sigaction == &FaultHandler) {
            Installed[i].store(true);
            continue;
        }
        PreviousActions[i] = previous;
        if (sigaction(WatchedSignals[i], &action, nullptr) == 0) Installed[i].store(true);
    }
}

void RemoveSystemExceptionHandlers() noexcept {
    for (size_t i = 0; i < SignalCount; ++i) {
        if (!Installed[i].exchange(false)) continue;
        struct sigaction current {};
        if (sigaction(WatchedSignals[i], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == &FaultHandler)
            sigaction(WatchedSignals[i], &PreviousActions[i], nullptr);
    }
}

} // namespace Varno::Common::DebugTools::Hooks
