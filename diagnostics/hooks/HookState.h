#pragma once
// What the hooks share with the platform's operating-system exception
// handlers: the per-thread report guard and the report of an operating-system
// exception.

#include <cstdint>

namespace Varno::Common::DebugTools::Hooks {

// True while this thread builds or sends a report of the hooks. Read by the
// POSIX signal handlers, so it lives in the thread's static TLS block
// (initial-exec: a plain load off the thread pointer, no allocation).
bool InsideReport() noexcept;

// Marks this thread as reporting for its lifetime; Entered() is false when
// the thread already was (a raise from inside a report), and the caller then
// reports nothing.
class TReportScope {
public:
    TReportScope() noexcept;
    ~TReportScope();
    TReportScope(const TReportScope&) = delete;
    TReportScope& operator=(const TReportScope&) = delete;
    bool Entered() const noexcept { return FEntered; }

private:
    bool FEntered;
};

// Between the module's start-up and shutdown, with the channel running.
bool ReportsEnabled() noexcept;

// "Raising exception from thread: %u" / "Exception Exception with code %d
// raised", CRLF, and the process report for the faulting address. Catches
// everything; the caller holds a TReportScope that it entered.
void ReportSystemException(int32_t code, uint64_t address) noexcept;

// The platform's operating-system exception handlers (platform/posix or
// platform/windows). Removal restores only what still holds ours.
void InstallSystemExceptionHandlers(uint64_t moduleHandle);
void RemoveSystemExceptionHandlers() noexcept;

} // namespace Varno::Common::DebugTools::Hooks
