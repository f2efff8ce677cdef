#pragma once
// The exception hooks of Varno.Common.DebugTools: every raise of the library,
// every operating-system exception inside the library's own code and every
// exception that ends the process unhandled is reported as a kind 2 debug
// message with the exception text and the process report, before the raise
// (or the end) happens.
//
// Where the run-time's hook points are:
// - raise: Runtime::RaiseExceptionProc, called by Raise before it throws;
// - unhandled: the C++ terminate handler (std::set_terminate), chained to the
//   handler that was installed before;
// - operating-system exceptions: there is no run-time point that turns one
//   into an exception object, so a first vectored exception handler (Windows)
//   or SIGSEGV/SIGBUS/SIGFPE/SIGILL handlers (POSIX) report those whose
//   faulting instruction lies in this module, and always pass them on;
// - module notifications: DllNotifyHook, called by the Windows entry point.
//
// No hook raises on its own account: a failure while reporting drops the
// report. A raise while this thread builds or sends a report is passed on
// unreported, so reporting never recurses. Once the module has shut down the
// hooks only chain to the procedures they replaced.

#include <cstdint>
#include <exception>

namespace Varno::Common::DebugTools {

// The raise procedure. Codes 0x0EEDFADE and 0x0EEDFAE4 carry the raised
// object (a const Exception*) in args[1]; every other code is named from the
// run-time's code table or reported with its number. The procedure that was
// installed before is then called with the same arguments.
void RaiseExceptionHook(uint32_t code, uint32_t flags, uint32_t argCount, const uint64_t* args);

// Reports an exception that ends the process (handler "Unhandled exception
// handler"). object: the exception, or null; notExceptionClassName: when the
// thrown value is no exception object, its class name (object is then
// ignored); address: the exception address, or null.
void UnhandledExceptionHook(const std::exception* object, const char* notExceptionClassName, const uint64_t* address);

// Sends the kind 2 message "Raising exception from thread: %u (handler
// name)" for the arguments above; handlerIndex 0..2 names the handler
// ("Get exception handler", "Raise exception handler", "Unhandled exception
// handler").
void ReportException(const std::exception* object, const char* notExceptionClassName, const uint64_t* address,
                     int handlerIndex);

// Saves the current raise procedure and terminate handler and installs ours,
// with the stack-record procedures. Installing twice never saves our own.
void InstallExceptionHooks(bool moduleIsLibrary);
// Sets back each hook point that no longer holds our hook.
void ReinstallExceptionHooks();
// The module notification (thread attach and detach, process detach): our
// entry point has no notification procedure of its own to chain, so it puts
// the hooks back, unconditionally.
void DllNotifyHook(uint32_t reason, void* reserved);

// The operating-system exception handlers for the module whose handle is
// given (Windows: its allocation base; POSIX: this code's own object is found
// by itself). Removed, with the terminate handler, by
// RemoveProcessExceptionHandlers at shutdown, because those points belong to
// the whole process and outlive an unloaded library; each is restored only
// while it still holds ours.
void InstallProcessExceptionHandlers(uint64_t moduleHandle);
void RemoveProcessExceptionHandlers();

// Whether the hooks report (between the module's start-up and shutdown) or
// only chain.
void EnableExceptionReports(bool enabled) noexcept;

} // namespace Varno::Common::DebugTools
