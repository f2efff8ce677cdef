// The real viewer process and writers that follow the shared-buffer protocol
// step by step, in a private shm namespace (tests/support/private-shm.sh):
// a record of more than one chunk arrives whole, a writer or a viewer killed
// in the middle of a message blocks nobody, and the viewer leaves the objects
// as writers expect when it ends.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "BufferServer.h"
#include "diagnostics/DebugMessage.h"
#include "diagnostics/channel/DebugChannel.h"
#include "MessageBlock.h"
#include "FileText.h"
#include "Waits.h"
#include "diagnostics/channel/platform/posix/SharedFile.h"
#include "ViewerWriter.h"
#include "ChildProcess.h"
#include "ScratchFolder.h"
#include "FileText.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace Tessera::Tool::DebugView;
using namespace Tessera::Tool::DebugView::Testing;
using TesseraTest::WaitFor;
using Varno::Common::DebugTools::TDebugMessage;
using Varno::Common::DebugTools::Shared::TNamedMutex;
using Varno::Common::DebugTools::Shared::TWaitResult;

// Runs part of a test that a broken shared object could block forever in a
// child process: its exit status, or 128 + the signal that ended it (SIGALRM
// after limit).
int RunInChild(std::chrono::seconds limit, const std::function<int()>& part) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(static_cast<unsigned>(limit.count()));
        ::_exit(part());
    }
    return TesseraTest::WaitChild(child);
}

// Every test starts with no viewer objects: they outlive processes, and a
// test may leave them in any state.
class ViewerProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {ViewerExclusiveMutexName, ViewerAliveEventName, ViewerReadEventName,
                                 ViewerWriteEventName, ViewerWriterMutexName, ViewerBufferName})
            ::unlink(Varno::Common::DebugTools::Shared::Posix::SharedObjectPath(name).c_str());
    }
};

// tessera-debugview as a child, its output and errors in files of its own folder.
class TViewerProcess {
public:
    explicit TViewerProcess(std::vector<std::string> arguments) {
        arguments.push_back("--ready-file");
        arguments.push_back((FFolder / "ready").string());
        FPid = TesseraTest::StartChild(TESSERA_DEBUGVIEW, arguments, FFolder / "out", FFolder / "err");
        FStarted = FPid > 0;
    }
    ~TViewerProcess() {
        if (FRunning()) {
            ::kill(FPid, SIGKILL);
            Wait(5s);
        }
    }

    // The objects exist and Alive is set (false: the viewer ended or took too long).
    bool WaitReady() {
        return FStarted && WaitFor([&] { return fs::exists(FFolder / "ready") || !FRunning(); }, 10s) &&
               fs::exists(FFolder / "ready");
    }
    // The exit status, -1 when still running after limit, 128 + N after signal N.
    int Wait(std::chrono::milliseconds limit) {
        WaitFor([&] { return !FRunning(); }, limit);
        return FStatus;
    }
    void Kill(int signal) {
        ::kill(FPid, signal);
        Wait(5s);
    }
    std::string Output() const { return TesseraTest::ReadFile(FFolder / "out"); }
    std::string Errors() const { return TesseraTest::ReadFile(FFolder / "err"); }
    // Waits until the viewer has printed this many bytes on its output and its errors.
    bool WaitPrinted(std::size_t output, std::size_t errors, std::chrono::milliseconds limit) const {
        return WaitFor(
            [&] {
                std::error_code error;
                return fs::file_size(FFolder / "out", error) >= output &&
                       fs::file_size(FFolder / "err", error) >= errors;
            },
            limit);
    }

private:
    bool FRunning() {
        if (!FStarted || FStatus != -1) return false;
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) != FPid) return true;
        FStatus = TesseraTest::ExitCodeOf(status);
        return false;
    }

    const TesseraTest::TScratchFolder FFolder{"debugview-test"};
    pid_t FPid = -1;
    bool FStarted = false;
    int FStatus = -1;
};

TDebugMessage SmallMessage(const std::u16string& title) {
    TDebugMessage message;
    message.Kind = 7;
    message.ProcessId = 11;
    message.ThreadId = 12;
    message.Title = title;
    message.Text = u"Instance shared procs are not obtained";
    return message;
}

TEST_F(ViewerProcessTest, ARecordOfTwoChunksArrivesWholeAndInOrder) {
    TViewerProcess viewer({"--count", "2", "--timeout", "30", "--no-window"});
    ASSERT_TRUE(viewer.WaitReady()) << viewer.Errors();
    TViewerWriter writer;
    ASSERT_TRUE(writer.Open());
    EXPECT_TRUE(writer.Alive().IsSignalled());

    const TDebugMessage big = MessageOfRecordSize(70000, u"Raising exception EOSError");
    std::vector<std::size_t> chunks;
    TViewerWriter::TPlan plan;
    plan.ChunkDataBytes = &chunks;
    EXPECT_EQ(writer.Send(MakeRecord(big), plan), TSendResult::Delivered);
    EXPECT_EQ(chunks, (std::vector<std::size_t>{65532, 4468}));
    const TDebugMessage small = SmallMessage(u"Instance info log");
    EXPECT_EQ(writer.Send(MakeRecord(small)), TSendResult::Delivered);

    EXPECT_EQ(viewer.Wait(10s), 0) << viewer.Errors();
    ExpectMessageBlocks(viewer.Output(), {big, small});
    // Leaving, the viewer says so: Alive reset, Exclusive free.
    EXPECT_FALSE(writer.Alive().IsSignalled());
    const auto exclusive = TNamedMutex::Create(ViewerExclusiveMutexName);
    ASSERT_TRUE(exclusive);
    EXPECT_EQ(exclusive->Wait(0), TWaitResult::wrSignalled);
    exclusive->Release();
}

TEST_F(ViewerProcessTest, AWriterKilledInTheMiddleOfAMessageCostsOnlyThatMessage) {
    struct TCase {
        const char* Name;
        std::size_t ChunksBeforeDeath;
        bool AfterRead; // the writer dies having taken Read, before its chunk
    };
    const TCase cases[] = {
        {"between its two chunks", 1, false},
        {"having taken Read for the second chunk", 1, true},
        {"having taken Read for the first chunk", 0, true},
    };
    for (const TCase& testCase : cases) {
        SCOPED_TRACE(testCase.Name);
        TViewerProcess viewer({"--count", "1", "--timeout", "30", "--no-window"});
        ASSERT_TRUE(viewer.WaitReady()) << viewer.Errors();
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            TViewerWriter dying;
            if (!dying.Open()) ::_exit(3);
            TViewerWriter::TPlan plan;
            plan.StopAfterChunks = testCase.ChunksBeforeDeath;
            plan.StopAfterRead = testCase.AfterRead;
            plan.DieThere = true;
            dying.Send(MakeRecord(MessageOfRecordSize(70000, u"Lost")), plan);
            ::_exit(4); // not reached: the writer kills itself holding the writer mutex
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // The viewer has noticed when it drops the partial message, or (none begun) sets Read again.
        TViewerWriter writer;
        ASSERT_TRUE(writer.Open());
        EXPECT_TRUE(WaitFor(
            [&] {
                return testCase.ChunksBeforeDeath > 0
                           ? viewer.Errors().find("dropped a message whose writer stopped") != std::string::npos
                           : writer.Read().IsSignalled();
            },
            5s))
            << viewer.Errors();

        const TDebugMessage next = SmallMessage(u"After the dead writer");
        EXPECT_EQ(writer.Send(MakeRecord(next)), TSendResult::Delivered);
        EXPECT_EQ(viewer.Wait(10s), 0) << viewer.Errors();
        ExpectMessageBlocks(viewer.Output(), {next});
    }
}

TEST_F(ViewerProcessTest, AViewerKilledInTheMiddleOfAMessageBlocksNoLaterSender) {
    TViewerWriter writer;
    ASSERT_TRUE(writer.Open());
    {
        TViewerProcess viewer({"--follow", "--no-window"});
        ASSERT_TRUE(viewer.WaitReady()) << viewer.Errors();
        // The viewer has taken the first chunk (it signalled Read again) when it is killed.
        TViewerWriter::TPlan plan;
        plan.AfterChunk = [&](std::size_t written) {
            if (written != 1) return;
            EXPECT_TRUE(WaitFor([&] { return writer.Read().IsSignalled(); }, 5s));
            viewer.Kill(SIGKILL);
        };
        // Read was signalled before the kill, so the second and last chunk goes into the buffer unread.
        EXPECT_EQ(writer.Send(MakeRecord(MessageOfRecordSize(70000, u"Cut off")), plan), TSendResult::Delivered);
        EXPECT_EQ(viewer.Wait(5s), 128 + SIGKILL);
    }
    // The next send ends within the writer's time-outs and, finding the
    // viewer gone, resets Alive, so that the ones after it do not even try.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(writer.Send(MakeRecord(SmallMessage(u"Nobody listens"))), TSendResult::ViewerGone);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_FALSE(writer.Alive().IsSignalled());
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(writer.Send(MakeRecord(SmallMessage(u"Still nobody"))), TSendResult::NoViewer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
}

TEST_F(ViewerProcessTest, ANewViewerTakesOverFromOneKilledWhileWaiting) {
    {
        // Killed while it waits for Write, between two messages.
        TViewerProcess viewer({"--follow", "--no-window"});
        ASSERT_TRUE(viewer.WaitReady()) << viewer.Errors();
        TViewerWriter writer;
        ASSERT_TRUE(writer.Open());
        EXPECT_EQ(writer.Send(MakeRecord(SmallMessage(u"Before"))), TSendResult::Delivered);
        ASSERT_TRUE(WaitFor([&] { return viewer.Output().find("Before") != std::string::npos; }, 5s));
        viewer.Kill(SIGKILL);
    }
    TViewerProcess next({"--count", "2", "--timeout", "30", "--no-window"});
    ASSERT_TRUE(next.WaitReady()) << next.Errors();
    const TDebugMessage first = MessageOfRecordSize(70000, u"To the new viewer");
    const TDebugMessage second = SmallMessage(u"And another");
    // A writer, in a process of its own: a send that blocks in a shared object ends with SIGALRM.
    const int sent = RunInChild(20s, [&] {
        TViewerWriter writer;
        if (!writer.Open()) return 3;
        if (writer.Send(MakeRecord(first)) != TSendResult::Delivered) return 4;
        return writer.Send(MakeRecord(second)) == TSendResult::Delivered ? 0 : 5;
    });
    EXPECT_EQ(sent, 0) << (sent == 128 + SIGALRM ? "a send blocked for 20 s" : "a send failed");
    EXPECT_EQ(next.Wait(sent == 0 ? 10s : 1s), 0) << next.Errors();
    ExpectMessageBlocks(next.Output(), {first, second});
}

TEST_F(ViewerProcessTest, OnlyOneViewerRunsAndAnInterruptedOneCleansUp) {
    TViewerProcess first({"--follow"});
    ASSERT_TRUE(first.WaitReady()) << first.Errors();
    TViewerProcess second({"--follow"});
    EXPECT_EQ(second.Wait(10s), 1);
    EXPECT_NE(second.Errors().find("another debug viewer is running"), std::string::npos) << second.Errors();

    first.Kill(SIGTERM);
    EXPECT_EQ(first.Wait(5s), 0) << first.Errors();
    EXPECT_EQ(first.Output(), "");
    TViewerWriter writer;
    ASSERT_TRUE(writer.Open());
    EXPECT_FALSE(writer.Alive().IsSignalled());
    EXPECT_EQ(writer.Send(MakeRecord(SmallMessage(u"Gone"))), TSendResult::NoViewer);
}

TEST_F(ViewerProcessTest, ATimeoutWithoutMessagesFailsAndRecordsThatAreNoMessagesAreNotCounted) {
    TViewerProcess viewer({"--count", "1", "--timeout", "2", "--no-window"});
    ASSERT_TRUE(viewer.WaitReady()) << viewer.Errors();
    TViewerWriter writer;
    ASSERT_TRUE(writer.Open());
    std::vector<uint8_t> wrongTag = MakeRecord(SmallMessage(u"Wrong tag"));
    wrongTag[wrongTag.size() - 12] ^= 1;
    EXPECT_EQ(writer.Send(wrongTag), TSendResult::Delivered);
    EXPECT_EQ(viewer.Wait(10s), 1);
    EXPECT_EQ(viewer.Output(), "");
    EXPECT_NE(viewer.Errors().find("no debug message record"), std::string::npos) << viewer.Errors();
}

TEST_F(ViewerProcessTest, TheLibrarysChannelReachesTheViewer) {
    namespace Tools = Varno::Common::DebugTools;
    TViewerProcess viewer({"--count", "3", "--timeout", "30"});
    ASSERT_TRUE(viewer.WaitReady()) << viewer.Errors();
    Tools::StartDebugChannel(true, 0x7FF612340000); // its first message: the instance log line
    const TDebugMessage big = MessageOfRecordSize(70000, u"Raising exception");
    Tools::SendDebugMessage(big.Kind, big.Title, big.Text);
    Tools::SendDebugMessage(10, u"kind 10 goes to a viewer only");
    const uint32_t threadId = Tools::CurrentThreadIdentifier();
    Tools::StopDebugChannel();
    EXPECT_EQ(viewer.Wait(10s), 0) << viewer.Errors();

    std::vector<TDebugMessage> expected(3);
    expected[0].Kind = 7;
    expected[0].Title = u"Instance info log";
    expected[0].Text = u"Instance shared procs are not obtained";
    expected[1] = big;
    expected[2].Kind = 10;
    expected[2].Text = u"kind 10 goes to a viewer only";
    for (TDebugMessage& message : expected) {
        message.ProcessId = static_cast<uint32_t>(::getpid());
        message.ThreadId = threadId;
    }
    ExpectMessageBlocks(viewer.Output(), expected);
}

// The limits of the channel, each exactly, one byte under and one over: a
// record that fills the first chunk (its size field and 65,532 bytes), or a
// later one, and the viewer's largest record. The library's channel sends
// records of even size (UTF-16 texts); the odd ones come from a writer that
// follows the same protocol and are no messages, which the viewer says with
// their size.
TEST_F(ViewerProcessTest, RecordsAtEachLimitOfTheChannelArriveWholeOrAreDroppedWithANote) {
    namespace Tools = Varno::Common::DebugTools;
    constexpr std::size_t first = kViewerBufferSize - 4, second = first + kViewerBufferSize;
    const struct {
        std::size_t Size;
        bool Shown; // printed as a message; else dropped as larger than the limit
    } cases[] = {
        // Those not shown come before the last message: with it the viewer has its count and ends.
        {first - 2, true},
        {first - 1, true},
        {first, true},
        {first + 1, true},
        {first + 2, true},
        {second - 1, true},
        {second, true},
        {second + 1, true},
        {kMaxRecordSize + 1, false},
        {kMaxRecordSize + 2, false},
        {kMaxRecordSize - 1, true},
        {kMaxRecordSize - 2, true},
        {kMaxRecordSize, true},
    };
    std::vector<TDebugMessage> shown(1); // the library's first message, its instance log line
    std::string notes;
    for (const auto& c : cases) {
        if (c.Size % 2 != 0) {
            notes += c.Shown ? "tessera-debugview: dropped " + std::to_string(c.Size) +
                                   " bytes that are no debug message record\n"
                             : "tessera-debugview: dropped a record larger than 67108864 bytes\n";
        } else if (c.Shown) {
            shown.push_back(MessageOfRecordSize(c.Size, u"Limit"));
        } else {
            notes += "tessera-debugview: dropped a record larger than 67108864 bytes\n";
        }
    }
    TViewerProcess viewer({"--count", std::to_string(shown.size()), "--timeout", "60", "--no-window"});
    ASSERT_TRUE(viewer.WaitReady()) << viewer.Errors();
    TViewerWriter writer;
    ASSERT_TRUE(writer.Open());
    Tools::StartDebugChannel(true, 0x7FF612340000);
    shown[0].Kind = 7;
    shown[0].Title = u"Instance info log";
    shown[0].Text = u"Instance shared procs are not obtained";
    // Each record is sent once the viewer has printed the one before: a
    // viewer busy printing a large record for longer than a writer waits for
    // it (500 ms a chunk) makes the writer drop its message.
    constexpr std::size_t timeText = 23; // "YYYY-MM-DD HH:MM:SS.mmm"
    std::size_t printed = timeText + FormatMessageBlock(shown[0], "").size(), noted = 0;
    auto next = shown.begin() + 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size);
        ASSERT_TRUE(viewer.WaitPrinted(printed, noted, 60s)) << viewer.Errors();
        if (c.Size % 2 != 0) {
            EXPECT_EQ(writer.Send(std::vector<uint8_t>(c.Size, 0xA5)), TSendResult::Delivered);
            noted = notes.find('\n', noted) + 1;
        } else {
            const TDebugMessage message = c.Shown ? *next++ : MessageOfRecordSize(c.Size, u"Limit");
            Tools::SendDebugMessage(message.Kind, message.Title, message.Text);
            if (c.Shown)
                printed += timeText + FormatMessageBlock(message, "").size();
            else
                noted = notes.find('\n', noted) + 1;
        }
    }
    const uint32_t threadId = Tools::CurrentThreadIdentifier();
    Tools::StopDebugChannel();
    EXPECT_EQ(viewer.Wait(60s), 0) << viewer.Errors();
    for (TDebugMessage& message : shown) {
        message.ProcessId = static_cast<uint32_t>(::getpid());
        message.ThreadId = threadId;
        message.Module = 0x7FF612340000;
    }
    ExpectMessageBlocks(viewer.Output(), shown);
    EXPECT_EQ(viewer.Errors(), notes);
}

TEST_F(ViewerProcessTest, WrongCommandLinesExitWithTwo) {
    TViewerProcess viewer({"--count", "none"});
    EXPECT_EQ(viewer.Wait(10s), 2);
    EXPECT_NE(viewer.Errors().find("invalid number 'none' for --count"), std::string::npos) << viewer.Errors();
}

} // namespace
