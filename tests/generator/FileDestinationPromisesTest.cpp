// What the README promises of a save into a name that already holds
// something: a FIFO is written directly, also when its reader comes only
// after the save began, and a reader that leaves early is an error of the
// save, not the end of the process; a replaced file keeps its owner, group
// and mode, its set-id and sticky bits included.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "FailingFileSystem.h"
#include "generator/Destination.h"

using namespace QRCodeGenerator;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Every case with unnamed files (Linux) and with named temporary files (elsewhere).
class FileDestinationPromises : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        FileSystem.UnnamedFiles = GetParam();
        char pattern[] = "/tmp/tessera-promises-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }
    void Save(const fs::path& target, const std::string& picture) {
        TFileDestination destination(target, FileSystem);
        destination.Open().WriteBuffer(picture.data(), static_cast<int64_t>(picture.size()));
        destination.Commit();
    }
    fs::path Folder;
    TesseraTest::TFailingFileSystem FileSystem;
};

// Reads a FIFO until its writer closes it, giving up after timeout.
std::string ReadUntilClosed(int fd, std::chrono::milliseconds timeout) {
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{fd, POLLIN, 0};
        // Without a writer yet, poll waits (no hang-up is reported before a writer came and went).
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break; // 0: the writer has closed it
        received.append(buffer, static_cast<size_t>(n));
    }
    return received;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(TemporaryFiles, FileDestinationPromises, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(FileDestinationPromises, AFifoWhoseReaderComesLateGetsTheWholePicture) {
    const fs::path fifo = Folder / "late.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Far more than a pipe holds: the save also waits on the reader while it writes.
    std::string picture(1 << 20, '\0');
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 131 % 251);

    std::atomic<bool> saved{false};
    bool waitedForTheReader = false;
    std::string received;
    std::thread reader([&] {
        std::this_thread::sleep_for(300ms);
        waitedForTheReader = !saved.load();
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return;
        received = ReadUntilClosed(fd, 10s);
        ::close(fd);
    });
    EXPECT_NO_THROW(Save(fifo, picture));
    saved = true;
    reader.join();

    EXPECT_TRUE(waitedForTheReader) << "the save ended before its reader came";
    EXPECT_EQ(received.size(), picture.size());
    EXPECT_TRUE(received == picture) << "the bytes differ";
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1)
        << "a file was left beside it";
}

TEST_P(FileDestinationPromises, AFifoReaderThatLeavesEarlyFailsTheSaveAndNotTheProcess) {
    // The signal a write to a FIFO without a reader raises would end this process (the default action).
    ASSERT_EQ(std::signal(SIGPIPE, SIG_DFL), SIG_DFL);
    const fs::path fifo = Folder / "leaving.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The save fills the pipe and waits; the reader leaves without reading.
    std::thread leaving([reader] {
        std::this_thread::sleep_for(200ms);
        ::close(reader);
    });
    try {
        Save(fifo, std::string(1 << 20, 'p'));
        ADD_FAILURE() << "saved";
    } catch (const Varno::Common::Streams::EWriteError& error) {
        EXPECT_EQ(error.Message(), "Cannot write file \"" + fifo.string() + "\". " + std::strerror(EPIPE));
    }
    leaving.join();
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "the signal waits to be delivered";
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_P(FileDestinationPromises, AReplacedFileKeepsItsOwnerGroupAndEverySpecialModeBit) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the file another owner and group";
    struct TCase {
        mode_t Mode;
        uid_t Owner; // 0: the same owner as the saving process
        gid_t Group;
    } cases[] = {
        {0644, 0, 12345},      // only the group differs from what a new file gets
        {04755, 0, 12345},     // set-user-id
        {02755, 0, 12345},     // set-group-id
        {01644, 0, 0},         // sticky
        {06755, 12345, 23456}, // both set-id bits on a file of another user and group
        {07777, 0, 12345},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Mode) + " " + std::to_string(c.Owner) + ":" + std::to_string(c.Group));
        const fs::path target = Folder / "kept.png";
        std::ofstream(target) << "the old picture";
        // Owner and group first: a change of owner clears the set-id bits.
        ASSERT_EQ(::chown(target.c_str(), c.Owner, c.Group), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.Mode), 0);
        Save(target, "the new picture");
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.Owner);
        EXPECT_EQ(info.st_gid, c.Group);
        EXPECT_EQ(info.st_mode & 07777, c.Mode);
        std::ifstream file(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "the new picture");
    }
}
