// The channel's objects live as long as a process holds them, under names
// of their user: a run of the tool leaves nothing in /dev/shm, nor does a
// viewer, the objects a killed process left are removed by the next one that
// is last, and the viewers of two users run side by side. Real processes in
// a /dev/shm of their own (support/private-shm.sh).
#include "ChannelProcesses.h"
#include "FileText.h"
#include "Waits.h"
#include "diagnostics/channel/ViewerObjectNames.h"
#include "diagnostics/channel/platform/posix/SharedFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Varno::Common::DebugTools;
using namespace Varno::Common::DebugTools::Testing;
using Shared::Posix::SharedObjectPath;
using TesseraTest::WaitFor;

constexpr uid_t OtherUser = 12345;

const char* const SenderObjects[] = {ViewerExclusiveMutexName, ViewerAliveEventName, ViewerReadEventName,
                                     ViewerWriteEventName, ViewerWriterMutexName};

// The names in /dev/shm.
std::set<std::string> ShmNames() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("/dev/shm")) names.insert(entry.path().filename().string());
    return names;
}

std::set<std::string> NamesOf(uid_t user, bool withBuffer) {
    std::set<std::string> names;
    for (const char* name : SenderObjects) names.insert(std::string(name) + ".uid" + std::to_string(user));
    if (withBuffer) names.insert(std::string(ViewerBufferName) + ".uid" + std::to_string(user));
    return names;
}

// The tool run as a user would; its exit code.
int RunTool(const std::vector<std::string>& arguments) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(TESSERA_CLI)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(TESSERA_CLI, argv.data());
        _exit(127);
    }
    return Join(child);
}

using ObjectLifetime = TProcessTest;

TEST_F(ObjectLifetime, ARunOfTheToolLeavesNothingBehind) {
    const fs::path picture = Folder / "x.png";
    EXPECT_EQ(RunTool({"-o", picture.string(), "HI"}), 0);
    EXPECT_TRUE(fs::exists(picture));
    EXPECT_EQ(ShmNames(), std::set<std::string>()) << "a run that succeeds";
    EXPECT_EQ(RunTool({"-o", (Folder / "never.png").string(), std::string(3000, 'x')}), 1);
    EXPECT_EQ(ShmNames(), std::set<std::string>()) << "a run whose call failed and was reported";
}

TEST_F(ObjectLifetime, ObjectsLastWhileAProcessHoldsThemAndCarryTheirUsersId) {
    {
        TViewerProcess viewer(Folder);
        ASSERT_TRUE(viewer.Ready()) << viewer.Output();
        TSender sender;
        ASSERT_TRUE(sender.Sent(2));
        EXPECT_EQ(ShmNames(), NamesOf(geteuid(), true));
        for (const std::string& name : ShmNames()) {
            struct stat status {};
            ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0600u) << name;
        }
        EXPECT_EQ(viewer.Stop(), 0);
        EXPECT_EQ(ShmNames(), NamesOf(geteuid(), true)) << "the sender still holds them";
        EXPECT_TRUE(sender.Sent(2)) << "without a viewer";
        EXPECT_EQ(sender.Stop(), 0);
        EXPECT_EQ(ShmNames(), std::set<std::string>()) << "the last holder removed them";
    }
    // A viewer killed outright cannot remove anything: the next viewer
    // starts on what it left, and removes it when it ends.
    {
        TViewerProcess killed(Folder);
        ASSERT_TRUE(killed.Ready());
        EXPECT_EQ(killed.Kill(), 128 + SIGKILL);
        EXPECT_EQ(ShmNames(), NamesOf(geteuid(), true));
        TViewerProcess next(Folder);
        ASSERT_TRUE(next.Ready()) << next.Output();
        TSender sender;
        ASSERT_TRUE(sender.Sent(3));
        EXPECT_TRUE(
            WaitFor([&] { return next.Output().find("message C") != std::string::npos; }, std::chrono::seconds(10)))
            << next.Output();
        EXPECT_EQ(sender.Stop(), 0);
        EXPECT_EQ(next.Stop(), 0);
        EXPECT_EQ(ShmNames(), std::set<std::string>());
    }
}

TEST_F(ObjectLifetime, TheViewersOfTwoUsersRunSideBySide) {
    if (geteuid() != 0) GTEST_SKIP() << "running a viewer as another user needs root";
    fs::permissions(Folder, fs::perms::all);
    TViewerProcess mine(Folder);
    ASSERT_TRUE(mine.Ready()) << mine.Output();
    const fs::path theirs = Folder / "other";
    fs::create_directories(theirs);
    fs::permissions(theirs, fs::perms::all);
    TViewerProcess other(theirs, OtherUser);
    if (!other.Ready() && other.Output().empty()) GTEST_SKIP() << "uid " << OtherUser << " cannot be taken here";
    ASSERT_TRUE(other.Ready()) << other.Output();
    std::set<std::string> both = NamesOf(geteuid(), true);
    both.merge(NamesOf(OtherUser, true));
    EXPECT_EQ(ShmNames(), both);
    struct stat status {};
    ASSERT_EQ(stat(SharedObjectPath(ViewerAliveEventName).c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, geteuid());
    EXPECT_EQ(other.Stop(), 0);
    EXPECT_EQ(ShmNames(), NamesOf(geteuid(), true)) << "each viewer removes its own";
    EXPECT_EQ(mine.Stop(), 0);
    EXPECT_EQ(ShmNames(), std::set<std::string>());
}

} // namespace
