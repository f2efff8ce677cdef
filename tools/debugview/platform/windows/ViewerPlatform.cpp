/*
 * Runs the hidden window that receives WM_COPYDATA and passes console stop events on to the
 * viewer. The window procedure has no object of its own, so the callbacks and the window handle
 * are shared through globals. Creating, running and destroying must happen on one thread, because
 * Windows ties a window and its messages to the thread that made it.
 */
#include "ViewerPlatform.h"

#include <windows.h>

namespace Tessera::Tool::DebugView::Platform {

namespace {

constexpr wchar_t kWindowClass[] = L"TDebugInfoViewerForm";
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMilliseconds = 100;

void (*gOnStop)() = nullptr;
HWND gWindow = nullptr;
std::function<void(std::span<const uint8_t>)> gOnRecord;
// Points to the caller's function and is set only while RunViewerWindow runs.
const std::function<bool()>* gKeepGoing = nullptr;

BOOL WINAPI HandleConsoleControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        if (gOnStop) gOnStop();
        // TRUE marks the event as handled; on Ctrl+C the default handler would otherwise end the
        // process before the loops could finish.
        return TRUE;
    default: return FALSE;
    }
}

LRESULT CALLBACK ViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COPYDATA: {
        // The block belongs to the sender and is valid only during this call, so gOnRecord must be
        // done with the bytes when it returns.
        const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (block && gOnRecord)
            gOnRecord(block->lpData
                          ? std::span<const uint8_t>(static_cast<const uint8_t*>(block->lpData), block->cbData)
                          : std::span<const uint8_t>());
        return TRUE;
    }
    case WM_TIMER:
        // GetMessageW blocks while nothing arrives; the timer wakes the loop so that keepGoing is
        // asked even then.
        if (wParam == kPollTimer && gKeepGoing && !(*gKeepGoing)()) ::DestroyWindow(window);
        return 0;
    case WM_CLOSE:
        // Raises the stop flag too, so that closing the window ends the whole viewer and not just
        // this loop.
        if (gOnStop) gOnStop();
        ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        ::KillTimer(window, kPollTimer);
        // Cleared here so that a later DestroyViewerWindow does not destroy the window twice.
        gWindow = nullptr;
        ::PostQuitMessage(0);
        return 0;
    default: return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

void InstallStopHandler(void (*onStop)()) noexcept {
    gOnStop = onStop;
    ::SetConsoleCtrlHandler(&HandleConsoleControl, TRUE);
}

uint32_t CurrentProcessId() noexcept { return ::GetCurrentProcessId(); }

bool CreateViewerWindow(std::function<void(std::span<const uint8_t>)> onRecord, std::string& error) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &ViewerWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    if (!::RegisterClassW(&windowClass)) {
        error =
            "cannot register the window class TDebugInfoViewerForm (error " + std::to_string(::GetLastError()) + ")";
        return false;
    }
    // Set before the window exists, so that the first block already finds its handler.
    gOnRecord = std::move(onRecord);
    // Top-level (not a message-only window), so that FindWindowW finds it; never shown.
    gWindow = ::CreateWindowExW(0, kWindowClass, L"Tessera debug viewer", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 400, 300, nullptr, nullptr, instance, nullptr);
    if (!gWindow) {
        // Wine without a display gives error 1400 unless its null graphics driver is chosen.
        error = "cannot create the viewer window (error " + std::to_string(::GetLastError()) +
                "); under Wine without a display set HKCU\\Software\\Wine\\Drivers \"Graphics\"=\"null\", or use "
                "--no-window";
        return false;
    }
    ::SetTimer(gWindow, kPollTimer, kPollMilliseconds, nullptr);
    return true;
}

// Returns when the window is gone. WM_QUIT makes GetMessageW return 0 and an error makes it return
// -1; the test for more than 0 ends the loop on both.
void RunViewerWindow(const std::function<bool()>& keepGoing) {
    gKeepGoing = &keepGoing;
    MSG message;
    while (gWindow && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    gKeepGoing = nullptr;
}

void DestroyViewerWindow() noexcept {
    // Needed when the loop never ran, as after a failed ready file. DestroyWindow runs the
    // WM_DESTROY case before it returns.
    if (gWindow) ::DestroyWindow(gWindow);
    gWindow = nullptr;
}

} // namespace Tessera::Tool::DebugView::Platform
