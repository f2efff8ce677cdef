#pragma once
// The library's start-up table: module start-up procedures run once, in table
// order, when the library is loaded, and their shutdowns in reverse order when
// it is unloaded. A start-up that raises shuts down everything started so far,
// itself included, and the load fails with that exception.

#include <cstdint>
#include <span>

namespace Varno::Common::Startup {

struct TModuleEntry {
    const char* Name;
    void (*Startup)();  // may be null; failure is an exception
    void (*Shutdown)(); // may be null
};

// A module's run-once counter: start-up works only from 0 (to -1), shutdown only
// from -1 (back to 0); calling either twice, or shutdown alone, does nothing.
class TModuleGuard {
public:
    bool EnterStartup() noexcept { return FCounter-- == 0; }
    bool EnterShutdown() noexcept { return FCounter++ == -1; }

private:
    int32_t FCounter = 0;
};

class TModuleSequence {
public:
    explicit TModuleSequence(std::span<const TModuleEntry> entries) noexcept : FEntries(entries) {}

    // The started count is i + 1 before entry i starts, so a failing module is
    // shut down too.
    void Startup();
    // Runs every remaining shutdown even when one raises; then raises the first failure.
    void Shutdown();

    int32_t StartedCount() const noexcept { return FStartedCount; }

private:
    std::span<const TModuleEntry> FEntries;
    int32_t FStartedCount = 0;
};

} // namespace Varno::Common::Startup
