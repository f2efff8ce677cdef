// The start-up table: start-ups in order, shutdowns in reverse, the failure
// rule (a failing start-up is shut down too, with everything before it), and
// the run-once module guard.

#include "ClientChecks.h"

#include <stdexcept>
#include <string>

#include "library/windows/ModuleSequence.h"

using Varno::Common::Startup::TModuleEntry;
using Varno::Common::Startup::TModuleGuard;
using Varno::Common::Startup::TModuleSequence;

namespace {

// The functions of the table append to this one string, so a single comparison checks which of
// them ran and in what order.
std::string Trace;
bool FailLast = false;

void StartA() { Trace += "+A"; }
void StopA() { Trace += "-A"; }
void StartB() { Trace += "+B"; }
// It leaves its mark before it throws, so the trace shows both that it ran and whether the
// shutdowns after it still did.
void StopB() {
    Trace += "-B";
    throw std::runtime_error("B");
}
void StopC() { Trace += "-C"; }
void StartD() {
    Trace += "+D";
    if (FailLast)
        throw std::runtime_error("D");
}
void StopD() { Trace += "-D"; }

constexpr TModuleEntry Table[] = {
    {"A", &StartA, &StopA},
    {"B", &StartB, &StopB},
    {"C", nullptr, &StopC},   // an empty start-up slot
    {"D", &StartD, &StopD},
};

} // namespace

void CheckModuleSequence(TCheckList& checks, const TClientSetting&) {
    Trace.clear();
    FailLast = false;
    TModuleSequence normal(Table);
    normal.Startup();
    // C has no start-up and leaves no mark, yet it counts as started: three marks, but a count of
    // 4. Its shutdown therefore runs below.
    const bool started = Trace == "+A+B+D" && normal.StartedCount() == 4;
    Trace.clear();
    std::string shutdownFailure;
    try {
        normal.Shutdown();
    } catch (const std::exception& error) {
        shutdownFailure = error.what();
    }
    // B fails in the middle, A is still shut down after it, and only then does B's error reach the
    // caller.
    checks.Check(started && Trace == "-D-C-B-A" && shutdownFailure == "B" && normal.StartedCount() == 0,
                 "start-up table: in order, shut down in reverse, a failing shutdown does not stop the others", Trace);

    Trace.clear();
    FailLast = true;
    TModuleSequence failing(Table);
    std::string startupFailure;
    try {
        failing.Startup();
    } catch (const std::exception& error) {
        startupFailure = error.what();
    }
    // D marks itself before it throws, so "+D-D" shows the failed entry being shut down too. B
    // throws again on the way back, but the caller must get D's error, the first one.
    checks.Check(startupFailure == "D" && Trace == "+A+B+D-D-C-B-A" && failing.StartedCount() == 0,
                 "start-up table: a failing last start-up shuts everything down from itself, and its failure goes on",
                 Trace + " [" + startupFailure + "]");

    TModuleGuard guard;
    const bool noShutdownFirst = !guard.EnterShutdown();
    TModuleGuard fresh;
    const bool once = fresh.EnterStartup() && !fresh.EnterStartup();
    TModuleGuard paired;
    // Shutdown is let through only after a start-up, so this guard has to be started first.
    paired.EnterStartup();
    const bool shutOnce = paired.EnterShutdown() && !paired.EnterShutdown();
    checks.Check(noShutdownFirst && once && shutOnce,
                 "module guard: start-up works once, shutdown only after it and once");
}
