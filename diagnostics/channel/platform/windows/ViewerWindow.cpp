/*
 * Finds the viewer's top-level window by its class name, checks that a kept handle still names a
 * window, and passes it one record by a blocking WM_COPYDATA send.
 */
#include "diagnostics/channel/ChannelPlatform.h"

#include <windows.h>

namespace Varno::Common::DebugTools::Platform {

namespace {

constexpr UINT WindowTimeoutMilliseconds = 1000;

HWND AsWindow(TWindowHandle window) noexcept { return reinterpret_cast<HWND>(window); }

BOOL CALLBACK TakeFirstWindow(HWND window, LPARAM found) {
    *reinterpret_cast<HWND*>(found) = window;
    // Ends the enumeration at the first window; with no windows this is not called and the
    // caller's null stays.
    return FALSE;
}

// The sender window of WM_COPYDATA: the calling thread's first top-level
// window, none in a console process.
HWND ThreadWindow() noexcept {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), TakeFirstWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

bool ViewerWindowAlive(TWindowHandle window) noexcept {
    return window != 0 && IsWindow(AsWindow(window)) && GetWindowThreadProcessId(AsWindow(window), nullptr) != 0;
}

TWindowHandle FindViewerWindow() noexcept {
    return reinterpret_cast<TWindowHandle>(FindWindowW(L"TDebugInfoViewerForm", nullptr));
}

bool SendRecordToWindow(TWindowHandle window, const uint8_t* record, uint32_t size) noexcept {
    COPYDATASTRUCT block{};
    block.dwData = 0;
    block.cbData = size;
    block.lpData = const_cast<uint8_t*>(record);
    DWORD_PTR answer = 0;
    // Cleared so that the check after the send cannot read an error left by an earlier call.
    SetLastError(0);
    // SMTO_BLOCK keeps this thread from handling other requests while it waits, up to 1000 ms; a
    // hung viewer ends the wait sooner.
    const LRESULT sent = SendMessageTimeoutW(AsWindow(window), WM_COPYDATA, reinterpret_cast<WPARAM>(ThreadWindow()),
                                             reinterpret_cast<LPARAM>(&block), SMTO_BLOCK | SMTO_ABORTIFHUNG,
                                             WindowTimeoutMilliseconds, &answer);
    return sent != 0 || GetLastError() == 0;
}

} // namespace Varno::Common::DebugTools::Platform
