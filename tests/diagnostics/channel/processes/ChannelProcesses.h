#pragma once
// The processes of the channel's process tests: the real viewer, and senders
// that start the channel as a loaded library does. Every child dies with the
// test process.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace Varno::Common::DebugTools::Testing {

// Exit code of the child, or 128 + the signal that ended it.
int Join(pid_t pid);
bool ProcessRunning(pid_t pid);
// Nothing in /dev/shm (the tests' own).
bool ShmEmpty();

// tessera-debugview --follow, printing to "viewer.txt" in folder; optionally
// as another user (root only: uid and gid both set to user).
class TViewerProcess {
public:
    explicit TViewerProcess(const std::filesystem::path& folder, uid_t user = static_cast<uid_t>(-1));
    ~TViewerProcess(); // kills it if it still runs
    TViewerProcess(const TViewerProcess&) = delete;
    TViewerProcess& operator=(const TViewerProcess&) = delete;

    // It wrote its ready file within 10 s.
    bool Ready() const { return FReady; }
    bool Running() const { return ProcessRunning(FPid); }
    std::string Output() const;
    // SIGTERM, and its exit status.
    int Stop();
    // SIGKILL, and 128 + SIGKILL.
    int Kill();

private:
    std::filesystem::path FOutput;
    pid_t FPid = -1;
    bool FReady = false;
};

// A process that starts the channel as a loaded library does and sends kind
// 2 messages ("message A", "message B", ...) until told to stop.
class TSender {
public:
    TSender();
    ~TSender(); // kills it if it still runs
    TSender(const TSender&) = delete;
    TSender& operator=(const TSender&) = delete;

    // Waits until count more messages have been sent.
    bool Sent(int count, std::chrono::milliseconds limit = std::chrono::seconds(15));
    // Stops it: its exit code, 0 when it stopped as asked with its messages stored.
    int Stop();

private:
    pid_t FPid = -1;
    int FProgress = -1, FStop = -1;
};

// A fixture with a folder of its own for the processes' files, removed after the test.
class TProcessTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path Folder;
};

} // namespace Varno::Common::DebugTools::Testing
