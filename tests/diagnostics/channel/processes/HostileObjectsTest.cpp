// The channel's objects in /dev/shm are files that any process of the user
// can cut short or overwrite. Whatever happens to them, a process that sends
// debug messages goes on sending (its messages are stored as always), and the
// real viewer goes on running. Everything here runs in a /dev/shm of its own
// (support/private-shm.sh), with real processes.
#include "ChannelProcesses.h"
#include "FileText.h"
#include "Waits.h"
#include "diagnostics/channel/ViewerObjectNames.h"
#include "diagnostics/channel/platform/posix/SharedFile.h"
#include "diagnostics/channel/platform/posix/SharedObjectLayout.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Varno::Common::DebugTools;
using Shared::Posix::SharedObjectPath;
using namespace Varno::Common::DebugTools::Testing;
using TesseraTest::WaitFor;
using Clock = std::chrono::steady_clock;

using HostileObjects = TProcessTest;

enum class TDamage { Truncated, Scrambled };

// Overwrites the first bytes of the file (a fixed seed: a failure replays).
void Damage(const std::string& path, TDamage damage, size_t bytes) {
    if (damage == TDamage::Truncated) {
        ASSERT_EQ(truncate(path.c_str(), 0), 0) << path;
        return;
    }
    std::mt19937 random(20261231);
    std::vector<uint8_t> noise(bytes);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(pwrite(fd, noise.data(), noise.size(), 0), static_cast<ssize_t>(noise.size()));
    close(fd);
}

TEST_F(HostileObjects, SendersAndTheViewerOutliveEachObjectCutShortOrOverwritten) {
    const struct {
        const char* Name;
        size_t Bytes; // overwritten when scrambled
    } objects[] = {
        {ViewerExclusiveMutexName, 64}, {ViewerAliveEventName, 64},  {ViewerReadEventName, 64},
        {ViewerWriteEventName, 64},     {ViewerWriterMutexName, 64}, {ViewerBufferName, ViewerBufferSize},
    };
    for (const auto& object : objects) {
        for (const TDamage damage : {TDamage::Truncated, TDamage::Scrambled}) {
            SCOPED_TRACE(std::string(object.Name) + (damage == TDamage::Truncated ? " truncated" : " scrambled"));
            TViewerProcess viewer(Folder);
            ASSERT_TRUE(viewer.Ready()) << viewer.Output();
            TSender first, second;
            ASSERT_TRUE(first.Sent(3) && second.Sent(3)) << "the senders are at work";
            ASSERT_TRUE(WaitFor([&] { return viewer.Output().find("message C") != std::string::npos; },
                                std::chrono::seconds(10)))
                << "the viewer has shown messages";

            Damage(SharedObjectPath(object.Name), damage, object.Bytes);
            EXPECT_TRUE(first.Sent(3)) << "the first sender goes on";
            EXPECT_TRUE(second.Sent(3)) << "the second sender goes on";
            EXPECT_TRUE(viewer.Running()) << viewer.Output();
            const size_t shown = viewer.Output().size();
            EXPECT_TRUE(WaitFor([&] { return viewer.Output().size() > shown; }, std::chrono::seconds(10)))
                << "messages reach the viewer again; the viewer's last lines:\n"
                << viewer.Output().substr(shown > 600 ? shown - 600 : 0);
            EXPECT_EQ(first.Stop(), 0);
            EXPECT_EQ(second.Stop(), 0);
            EXPECT_EQ(viewer.Stop(), 0) << viewer.Output();
            EXPECT_TRUE(ShmEmpty()) << "the last holder of each object removed it";
        }
    }
}

// A writer mutex whose lock a living process holds while the owner it names
// is a thread that has ended: nothing will ever release it. Senders stop
// waiting on it at once and the next message replaces it.
TEST_F(HostileObjects, AWriterMutexThatNobodyWillReleaseCostsNoWaitAndIsReplaced) {
    TViewerProcess viewer(Folder);
    ASSERT_TRUE(viewer.Ready()) << viewer.Output();
    TSender sender;
    ASSERT_TRUE(sender.Sent(2));

    int held[2];
    ASSERT_EQ(pipe(held), 0);
    const std::string path = SharedObjectPath(ViewerWriterMutexName);
    const pid_t holder = fork();
    if (holder == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        pid_t ended = 0;
        std::thread([&] { ended = static_cast<pid_t>(syscall(SYS_gettid)); }).join();
        const int fd = open(path.c_str(), O_RDWR);
        using namespace Shared::Posix;
        if (fd < 0 || !LockRangeBy(fd, TLockRange::Hold, Clock::now() + std::chrono::seconds(5))) _exit(1);
        const uint32_t owner[2] = {static_cast<uint32_t>(getpid()), static_cast<uint32_t>(ended)};
        if (pwrite(fd, owner, sizeof owner, OwnerProcessOffset) != sizeof owner) _exit(2);
        const char note = 1;
        (void)!write(held[1], &note, 1);
        pause();
        _exit(0);
    }
    char note = 0;
    ASSERT_EQ(read(held[0], &note, 1), 1);
    close(held[0]);
    close(held[1]);

    const auto start = Clock::now();
    EXPECT_TRUE(sender.Sent(40));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << "no message waited out the writer mutex's second";
    const size_t before = viewer.Output().size();
    EXPECT_TRUE(sender.Sent(5));
    EXPECT_TRUE(WaitFor([&] { return viewer.Output().size() > before; }, std::chrono::seconds(5)))
        << "messages reach the viewer again, through the new writer mutex";
    EXPECT_EQ(sender.Stop(), 0);
    kill(holder, SIGKILL);
    EXPECT_EQ(Join(holder), 128 + SIGKILL);
    EXPECT_EQ(viewer.Stop(), 0);
    EXPECT_TRUE(ShmEmpty());
}

} // namespace
