// Windows only: the viewer's window, a top-level window of class
// "TDebugInfoViewerForm" that takes each record as WM_COPYDATA.
#include "ChannelTestSupport.h"

#include "diagnostics/channel/DebugMessageRecord.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <future>

using namespace ChannelTest;

namespace {

// One received WM_COPYDATA, with the bytes owned here because the sender's block is valid only
// while the message is handled.
struct TCopyData {
    ULONG_PTR DataValue;
    HWND Sender;
    std::vector<uint8_t> Bytes;
};

// A window thread playing the viewer; Hang makes it sit on the next message.
class TViewerWindow {
public:
    // A window's messages go to the thread that created it, so the window is made on the new
    // thread and its handle comes back through the promise. The thread starts in the body, when
    // all members already exist. A failed creation leaves Window() null, which the tests assert
    // on.
    TViewerWindow() {
        std::promise<HWND> created;
        auto window = created.get_future();
        FThread = std::thread([this, &created] { Run(created); });
        FWindow = window.get();
    }
    ~TViewerWindow() { Close(); }

    void Close() {
        // The destructor calls this too; after the first join there is nothing left to do.
        if (!FThread.joinable()) return;
        // The default handling of WM_CLOSE destroys the window, WM_DESTROY then posts the quit
        // message, and the loop in Run ends so that the join can return.
        PostMessageW(FWindow, WM_CLOSE, 0, 0);
        FThread.join();
    }

    HWND Window() const { return FWindow; }
    // Set by the test thread and taken by the window thread, hence atomic.
    std::atomic<DWORD> HangMilliseconds{0};

    std::vector<TCopyData> Received() {
        std::lock_guard<std::mutex> guard(FLock);
        return FReceived;
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // Null for the messages that arrive during creation, before Run has stored the pointer.
        auto* self = reinterpret_cast<TViewerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_COPYDATA && self != nullptr) {
            // The exchange makes one message hang and no more. The sleep comes before the lock, so
            // Received() is not held up by it.
            if (const DWORD hang = self->HangMilliseconds.exchange(0)) Sleep(hang);
            const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            const auto* bytes = static_cast<const uint8_t*>(block->lpData);
            std::lock_guard<std::mutex> guard(self->FLock);
            self->FReceived.push_back({block->dwData, reinterpret_cast<HWND>(wParam), {bytes, bytes + block->cbData}});
            return TRUE;
        }
        if (message == WM_DESTROY) PostQuitMessage(0);
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void Run(std::promise<HWND>& created) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TDebugInfoViewerForm";
        // The result is not checked: the class stays registered in the process, so a second
        // viewer's registration fails and its window uses the first one.
        RegisterClassW(&windowClass);
        HWND window = CreateWindowExW(0, L"TDebugInfoViewerForm", L"Debug info viewer", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                      100, nullptr, nullptr, windowClass.hInstance, nullptr);
        // Stored before the handle is published, so a record sent by a test already finds its
        // viewer.
        if (window != nullptr) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        created.set_value(window);
        if (window == nullptr) return;
        // Messages sent from other threads, WM_COPYDATA among them, are handled inside
        // GetMessageW; the loop body sees just the posted ones.
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    }

    HWND FWindow = nullptr;
    std::thread FThread;
    std::mutex FLock;
    std::vector<TCopyData> FReceived;
};

// Takes the identifiers of the calling thread, so a record sent by another thread needs its
// ThreadId replaced.
TDebugMessage Expected(int32_t kind, const std::u16string& title, const std::u16string& text, uint64_t module) {
    return {kind, CurrentProcessIdentifier(), CurrentThreadIdentifier(), title, text, module};
}

class ViewerWindowTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so the channel does not stay open into the next case.
    void TearDown() override { StopDebugChannel(); }
};

} // namespace

TEST_F(ViewerWindowTest, RecordsArriveAsCopyDataFromTheFirstMessageOn) {
    TViewerWindow viewer;
    ASSERT_NE(viewer.Window(), nullptr) << "no window: is Wine's graphics driver set to null?";
    StartDebugChannel(true, 0x180000000);
    EXPECT_TRUE(FindDebugViewer());
    SendDebugMessage(10, u"LoadLibrary", u"Loading library \"ws2_32.dll\"");

    // A thread with a top-level window of its own names it as the sender.
    HWND senderWindow = nullptr;
    uint32_t senderThread = 0;
    // Joined at once, so the two variables can be read afterwards without a lock.
    std::thread([&] {
        senderWindow = CreateWindowExW(0, L"STATIC", L"sender", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
        senderThread = CurrentThreadIdentifier();
        SendDebugMessage(2, u"from a window thread");
        DestroyWindow(senderWindow);
    }).join();

    // Read without waiting, so each record must have been delivered by the time its send returned.
    // The first of the three comes from StartDebugChannel itself.
    const auto received = viewer.Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(ReadDebugMessageRecord(received[0].Bytes),
              Expected(7, u"Instance info log", u"Instance shared procs are not obtained", 0x180000000));
    EXPECT_EQ(ReadDebugMessageRecord(received[1].Bytes),
              Expected(10, u"LoadLibrary", u"Loading library \"ws2_32.dll\"", 0x180000000));
    TDebugMessage fromWindowThread = Expected(2, u"", u"from a window thread", 0x180000000);
    fromWindowThread.ThreadId = senderThread;
    EXPECT_EQ(ReadDebugMessageRecord(received[2].Bytes), fromWindowThread);
    for (const TCopyData& data : received) EXPECT_EQ(data.DataValue, 0u);
    EXPECT_EQ(received[0].Sender, nullptr) << "a thread without windows sends none";
    EXPECT_EQ(received[2].Sender, senderWindow);
}

TEST_F(ViewerWindowTest, AClosedOrHungWindowIsForgottenAndSearchedForAgain) {
    using Clock = std::chrono::steady_clock;
    auto viewer = std::make_unique<TViewerWindow>();
    ASSERT_NE(viewer->Window(), nullptr);
    StartDebugChannel(true, 1);
    // Set after the channel's start, so that the start record does not use up the hang.
    viewer->HangMilliseconds = 1300;
    const auto start = Clock::now();
    SendDebugMessage(2, u"to a hung viewer");
    const auto waited = Clock::now() - start;
    // The lower bound shows that the sender waits for a busy viewer, the upper one that it comes
    // back.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::milliseconds(2500));
    // The join inside waits for the sleep to end, so the window is gone before the next search.
    viewer.reset(); // finishes the hung message, then closes

    EXPECT_FALSE(FindDebugViewer());
    TViewerWindow next;
    EXPECT_TRUE(FindDebugViewer());
    SendDebugMessage(2, u"to the next viewer");
    const auto received = next.Received();
    // Just the new message: neither the start record nor the one sent to the hung viewer is
    // repeated.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(ReadDebugMessageRecord(received[0].Bytes), Expected(2, u"", u"to the next viewer", 1));
}
