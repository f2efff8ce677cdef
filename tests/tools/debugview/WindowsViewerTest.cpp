// The viewer program started as a child under Windows: a record by
// WM_COPYDATA to the window FindWindowW finds by its class, and a record of
// two chunks through the shared buffer; with --no-window, the buffer alone.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ViewerWriter.h"
#include "foundation/strings/WideText.h"

namespace {

using namespace std::chrono_literals;
using namespace Tessera::Tool::DebugView::Testing;
using Varno::Common::DebugTools::TDebugMessage;

// Starts from the test program's own folder, so the current directory does not matter. The + 1
// keeps the last backslash, to which the relative path is joined.
std::wstring ViewerPath() {
    wchar_t own[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring folder(own, length);
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder + Varno::Common::Strings::WideFromUtf8(TESSERA_DEBUGVIEW_FROM_TEST);
}

std::wstring NewFolder() {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"debugview-test-" + std::to_wstring(::GetCurrentProcessId()) +
                                L"-" + std::to_wstring(::GetTickCount64());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::string ReadText(const std::wstring& path) {
    // Binary mode keeps CR bytes, so a CRLF printed by the viewer would show as a difference from
    // the expected LF. A file that cannot be opened reads as empty text.
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// tessera-debugview.exe as a child, its output and errors in files.
class TViewerProcess {
public:
    // The handles must be inheritable, and CreateProcessW told to inherit, for the child to write
    // to these files. FILE_SHARE_READ lets Errors() read them while the child still runs.
    explicit TViewerProcess(const std::wstring& arguments) : FFolder(NewFolder()) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const HANDLE out = ::CreateFileW((FFolder + L"\\out").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const HANDLE err = ::CreateFileW((FFolder + L"\\err").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        // CreateProcessW may write into its command line, hence a string that can be changed. The
        // quotes keep paths with spaces whole.
        std::wstring commandLine =
            L"\"" + ViewerPath() + L"\" " + arguments + L" --ready-file \"" + FFolder + L"\\ready\"";
        FStarted = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                    &FProcess) != 0;
        ::CloseHandle(out);
        ::CloseHandle(err);
        if (FStarted) ::CloseHandle(FProcess.hThread);
    }
    // The process has to end before the files go: while it holds them open without delete sharing,
    // DeleteFileW fails, and a folder that is not empty cannot be removed.
    ~TViewerProcess() {
        if (FStarted) {
            if (::WaitForSingleObject(FProcess.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(FProcess.hProcess, 9);
            ::WaitForSingleObject(FProcess.hProcess, 5000);
            ::CloseHandle(FProcess.hProcess);
        }
        for (const wchar_t* name : {L"\\out", L"\\err", L"\\ready"}) ::DeleteFileW((FFolder + name).c_str());
        ::RemoveDirectoryW(FFolder.c_str());
    }

    // Polls for the ready file. Gives up after 20 seconds, or as soon as the process has ended, so
    // a viewer that fails at its start does not cost the full time.
    bool WaitReady() {
        if (!FStarted) return false;
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (::GetFileAttributesW((FFolder + L"\\ready").c_str()) == INVALID_FILE_ATTRIBUTES) {
            if (::WaitForSingleObject(FProcess.hProcess, 0) != WAIT_TIMEOUT || std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    // The exit code, or -1 when still running after milliseconds.
    int Wait(DWORD milliseconds) {
        // A viewer that did not start gives -1 as well.
        if (!FStarted || ::WaitForSingleObject(FProcess.hProcess, milliseconds) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(FProcess.hProcess, &code);
        return static_cast<int>(code);
    }
    // TerminateProcess can return before the process is gone. Once the wait succeeds, the mutexes
    // it held are abandoned, which the test of the killed viewer needs.
    void Kill() {
        ::TerminateProcess(FProcess.hProcess, 9);
        ::WaitForSingleObject(FProcess.hProcess, 5000);
    }
    std::string Output() const { return ReadText(FFolder + L"\\out"); }
    std::string Errors() const { return ReadText(FFolder + L"\\err"); }

private:
    std::wstring FFolder;
    PROCESS_INFORMATION FProcess{};
    bool FStarted = false;
};

TDebugMessage WindowMessage() {
    TDebugMessage message;
    message.Kind = 10;
    message.ProcessId = ::GetCurrentProcessId();
    message.ThreadId = ::GetCurrentThreadId();
    message.Module = 0x180000000;
    message.Title = u"By window";
    message.Text = u"LoadLibrary(\"libwebp.dll\") failed\r\nsecond line \u00FC";
    return message;
}

TEST(WindowsViewerTest, TakesRecordsByWindowAndByBuffer) {
    TViewerProcess viewer(L"--count 2 --timeout 30");
    ASSERT_TRUE(viewer.WaitReady()) << viewer.Errors();
    // FindWindowW searches the whole desktop, so a viewer started elsewhere would be found as
    // well: this test needs to be the one running it.
    const HWND window = ::FindWindowW(L"TDebugInfoViewerForm", nullptr);
    ASSERT_NE(window, nullptr);
    DWORD windowProcess = 0;
    EXPECT_NE(::GetWindowThreadProcessId(window, &windowProcess), 0u);

    const TDebugMessage byWindow = WindowMessage();
    std::vector<uint8_t> record = MakeRecord(byWindow);
    // WM_COPYDATA is sent, not posted, and record has to stay alive until the call returns. A
    // nonzero result means that the window answered within 1,000 ms; answer then holds what it
    // returned.
    COPYDATASTRUCT block{0, static_cast<DWORD>(record.size()), record.data()};
    DWORD_PTR answer = 0;
    EXPECT_NE(::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block),
                                    SMTO_BLOCK | SMTO_ABORTIFHUNG, 1000, &answer),
              0);
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));

    TViewerWriter writer;
    ASSERT_TRUE(writer.Open());
    const TDebugMessage byBuffer = MessageOfRecordSize(70000, u"By buffer");
    std::vector<std::size_t> chunks;
    TViewerWriter::TPlan plan;
    plan.ChunkDataBytes = &chunks;
    EXPECT_EQ(writer.Send(MakeRecord(byBuffer), plan), TSendResult::Delivered);
    EXPECT_EQ(chunks, (std::vector<std::size_t>{65532, 4468}));

    // With --count 2 the viewer ends by itself after both messages. The blocks are expected in the
    // order of arrival.
    EXPECT_EQ(viewer.Wait(15000), 0) << viewer.Errors();
    ExpectMessageBlocks(viewer.Output(), {byWindow, byBuffer});
    EXPECT_EQ(::FindWindowW(L"TDebugInfoViewerForm", nullptr), nullptr);
    // The writer's handle keeps the event in being after the viewer's end, so this reads the state
    // that was left behind.
    EXPECT_FALSE(writer.Alive().IsSignalled());
}

TEST(WindowsViewerTest, WithoutTheWindowServesTheBufferAlone) {
    TViewerProcess viewer(L"--count 1 --timeout 30 --no-window");
    ASSERT_TRUE(viewer.WaitReady()) << viewer.Errors();
    EXPECT_EQ(::FindWindowW(L"TDebugInfoViewerForm", nullptr), nullptr);
    TViewerWriter writer;
    ASSERT_TRUE(writer.Open());
    TDebugMessage message = WindowMessage();
    message.Title = u"Buffer only";
    EXPECT_EQ(writer.Send(MakeRecord(message)), TSendResult::Delivered);
    EXPECT_EQ(viewer.Wait(15000), 0) << viewer.Errors();
    ExpectMessageBlocks(viewer.Output(), {message});
}

TEST(WindowsViewerTest, AClosedWindowEndsTheViewer) {
    // What taskkill without /F does: WM_CLOSE to the process's windows.
    TViewerProcess viewer(L"--follow");
    ASSERT_TRUE(viewer.WaitReady()) << viewer.Errors();
    const HWND window = ::FindWindowW(L"TDebugInfoViewerForm", nullptr);
    ASSERT_NE(window, nullptr);
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    // The close is posted and handled later, hence the wait. Exit code 0 shows an orderly end
    // rather than a kill.
    EXPECT_EQ(viewer.Wait(10000), 0) << viewer.Errors();
    // Here the writer opens its objects after the viewer's end, as a late sender would, and must
    // find Alive unset.
    TViewerWriter writer;
    ASSERT_TRUE(writer.Open());
    EXPECT_FALSE(writer.Alive().IsSignalled());
}

TEST(WindowsViewerTest, AViewerKilledInTheMiddleOfAMessageBlocksNoLaterSender) {
    TViewerWriter writer;
    ASSERT_TRUE(writer.Open());
    {
        TViewerProcess viewer(L"--follow --no-window");
        ASSERT_TRUE(viewer.WaitReady()) << viewer.Errors();
        TViewerWriter::TPlan plan;
        plan.AfterChunk = [&](std::size_t written) {
            if (written != 1) return;
            const auto end = std::chrono::steady_clock::now() + 5s;
            // A set Read shows that the viewer has taken the first chunk and waits for the second.
            // Looking must leave it set, as Send takes that same Read next.
            while (!writer.Read().IsSignalled() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(10ms);
            viewer.Kill();
        };
        // Delivered although the viewer is dead: Read was already set, so the second chunk is
        // written and nobody reads it.
        EXPECT_EQ(writer.Send(MakeRecord(MessageOfRecordSize(70000, u"Cut off")), plan), TSendResult::Delivered);
    }
    // The Exclusive mutex is abandoned: the next send finds the viewer gone and resets Alive.
    const auto start = std::chrono::steady_clock::now();
    // Alive is still set, so Send tries, waits 500 ms for Read in vain and then gets Exclusive.
    // The limit of 1,500 ms below leaves room for that one wait.
    EXPECT_EQ(writer.Send(MakeRecord(WindowMessage())), TSendResult::ViewerGone);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_FALSE(writer.Alive().IsSignalled());

    TViewerProcess next(L"--count 1 --timeout 30");
    ASSERT_TRUE(next.WaitReady()) << next.Errors();
    // Two chunks again, through the same writer: the unread tail of the cut-off message must not
    // turn up in the new viewer's output.
    const TDebugMessage message = MessageOfRecordSize(70000, u"To the new viewer");
    EXPECT_EQ(writer.Send(MakeRecord(message)), TSendResult::Delivered);
    EXPECT_EQ(next.Wait(15000), 0) << next.Errors();
    ExpectMessageBlocks(next.Output(), {message});
}

} // namespace
