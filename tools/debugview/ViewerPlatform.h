#pragma once
// What the viewer needs from the operating system beside the named objects:
// interruption and, on Windows, the viewer window.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace Tessera::Tool::DebugView::Platform {

// Calls onStop (from a signal handler or the console's control thread: it
// may only set an atomic flag) on SIGINT and SIGTERM, or Ctrl+C, Ctrl+Break
// and console close on Windows.
void InstallStopHandler(void (*onStop)()) noexcept;

uint32_t CurrentProcessId() noexcept;

// Windows: a top-level window of class "TDebugInfoViewerForm", not shown, that
// hands every WM_COPYDATA block to onRecord; its message loop runs on the
// calling thread until keepGoing() returns false (asked ten times a second) or
// the window is closed (WM_CLOSE, e.g. from taskkill). Elsewhere there is no
// window: CreateViewerWindow fails.
bool CreateViewerWindow(std::function<void(std::span<const uint8_t>)> onRecord, std::string& error);
void RunViewerWindow(const std::function<bool()>& keepGoing);
void DestroyViewerWindow() noexcept;

} // namespace Tessera::Tool::DebugView::Platform
