/*
 * Runs a viewer and a message sender as forked children, so that tests can stop or kill either end
 * of the debug channel. The viewer is a separate program that reports readiness through a file;
 * the sender is a copy of the test process that writes one byte to a pipe per message and ends
 * when a second pipe signals it. Both are reaped through Join, after which Stop and Kill set the
 * pid to -1 so that the destructors leave it alone.
 */
#include "ChannelProcesses.h"

#include "FileText.h"
#include "Waits.h"
#include "diagnostics/DebugMessage.h"
#include "diagnostics/channel/ChannelObservation.h"
#include "diagnostics/channel/DebugChannel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Varno::Common::DebugTools::Testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Blocks until the child ends and reaps it. Death by a signal gives 128 plus its number, so
// SIGKILL gives 137.
int Join(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// An ended child is reaped here, so a later Join on it returns -1.
bool ProcessRunning(pid_t pid) {
    int status = 0;
    return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
}

bool ShmEmpty() { return fs::is_empty("/dev/shm"); }

void TProcessTest::SetUp() {
    Folder = fs::path(testing::TempDir()) / ("channel-processes-" + std::to_string(getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
}

void TProcessTest::TearDown() { fs::remove_all(Folder); }

TViewerProcess::TViewerProcess(const fs::path& folder, uid_t user) : FOutput(folder / "viewer.txt") {
    const fs::path ready = folder / "ready";
    fs::remove(ready);
    FPid = fork();
    if (FPid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int out = open(FOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        // The group changes first, because after setuid an unprivileged process may no longer
        // change it. A user of -1 keeps the current one.
        if (user != static_cast<uid_t>(-1) && (setgid(user) != 0 || setuid(user) != 0)) _exit(126);
        execl(TESSERA_DEBUGVIEW, TESSERA_DEBUGVIEW, "--follow", "--ready-file", ready.c_str(), nullptr);
        _exit(127);
    }
    // Also stops waiting when the viewer dies early; the second check for the file tells the two
    // cases apart.
    FReady =
        TesseraTest::WaitFor([&] { return fs::exists(ready) || !ProcessRunning(FPid); }, std::chrono::seconds(10)) &&
        fs::exists(ready);
}

TViewerProcess::~TViewerProcess() {
    if (ProcessRunning(FPid)) Kill();
}

std::string TViewerProcess::Output() const { return TesseraTest::ReadFile(FOutput); }

int TViewerProcess::Stop() {
    kill(FPid, SIGTERM);
    const int code = Join(FPid);
    FPid = -1;
    return code;
}

int TViewerProcess::Kill() {
    kill(FPid, SIGKILL);
    const int code = Join(FPid);
    FPid = -1;
    return code;
}

namespace {

int RunSender(int progress, int stop) {
    StartDebugChannel(true, 0x7F0000);
    for (int i = 0;; ++i) {
        pollfd entry{stop, POLLIN, 0};
        if (poll(&entry, 1, 0) == 1) break;
        SendDebugMessage(2, u"Channel test", u"message " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
        const char note = 1;
        if (write(progress, &note, 1) != 1) return 3;
    }
    // Counted before the channel is stopped; a missing store counts as empty and leads to exit
    // code 4.
    size_t stored = 0;
    VisitLocalMessageStore([&](const TDebugMessageStore* store) { stored = store ? store->Count() : 0; });
    StopDebugChannel();
    return stored > 0 ? 0 : 4;
}

} // namespace

TSender::TSender() {
    int progress[2], stop[2];
    EXPECT_EQ(pipe(progress), 0);
    EXPECT_EQ(pipe(stop), 0);
    FPid = fork();
    if (FPid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(progress[0]);
        close(stop[1]);
        _exit(RunSender(progress[1], stop[0]));
    }
    // With the parent's copy of the write end closed, read in Sent reports end of file once the
    // sender has gone.
    close(progress[1]);
    close(stop[0]);
    FProgress = progress[0];
    FStop = stop[1];
}

TSender::~TSender() {
    if (FPid > 0) {
        kill(FPid, SIGKILL);
        Join(FPid);
    }
    close(FProgress);
    close(FStop);
}

// The limit covers the whole call, not each poll. One read may take more notes than asked for:
// with count 10 and 64 waiting, count becomes -54 and the surplus is not kept for the next call.
bool TSender::Sent(int count, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (count > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd entry{FProgress, POLLIN, 0};
        if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) != 1) return false;
        char notes[64];
        const ssize_t got = read(FProgress, notes, sizeof notes);
        if (got <= 0) return false; // the sender has ended
        count -= static_cast<int>(got);
    }
    return true;
}

int TSender::Stop() {
    const char note = 1;
    (void)!write(FStop, &note, 1);
    const int code = Join(FPid);
    FPid = -1;
    return code;
}

} // namespace Varno::Common::DebugTools::Testing
