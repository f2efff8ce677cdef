/*
 * Connects SIGINT and SIGTERM to the viewer's stop callback and reports that no window can be
 * made; the other window functions do nothing.
 */
#include "ViewerPlatform.h"

#include <signal.h>
#include <unistd.h>

namespace Tessera::Tool::DebugView::Platform {

namespace {

void (*gOnStop)() = nullptr;

extern "C" void HandleStopSignal(int) {
    if (gOnStop) gOnStop();
}

} // namespace

void InstallStopHandler(void (*onStop)()) noexcept {
    // Stored before the handlers are installed, so a signal that comes at once finds the callback.
    gOnStop = onStop;
    struct sigaction action {};
    action.sa_handler = &HandleStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a wait in progress ends early
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

uint32_t CurrentProcessId() noexcept { return static_cast<uint32_t>(::getpid()); }

bool CreateViewerWindow(std::function<void(std::span<const uint8_t>)>, std::string& error) {
    // The caller prints this text, so a failure must set it.
    error = "there is no viewer window on this system";
    return false;
}

void RunViewerWindow(const std::function<bool()>&) {}

void DestroyViewerWindow() noexcept {}

} // namespace Tessera::Tool::DebugView::Platform
