// File destinations: folders made, files replaced whole, and every failure
// leaving the old file as it was and no temporary file behind.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FailingFileSystem.h"
#include "foundation/streams/FileSystem.h"
#include "foundation/streams/Stream.h"
#include "foundation/strings/Utf16.h"
#include "generator/Destination.h"
#include "ScratchFolder.h"
#include "ExpectThrow.h"
#include "FileText.h"

using namespace QRCodeGenerator;
namespace fs = std::filesystem;

using TesseraTest::TFailingFileSystem;

namespace {

// Lists the names directly inside the folder, sorted because a directory iterator gives them in no
// set order. Comparing the whole list makes a stray temporary file or records folder fail a test.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat, so a symbolic link is described itself and not the file it leads to. A failure is
// recorded in the test and an all-zero result returned.
struct stat Status(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Where saves record their temporary files, one empty entry each.
const std::string kRecords = ".tessera-saving";

std::string Hex8(uint32_t value) {
    char text[16];
    // Eight digits with leading zeros and capital letters, so 0x2A becomes 0000002A, the form used
    // in temporary names.
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// Every case with unnamed files (Linux) and with named temporary files (elsewhere).
class FileDestinationTest : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the way of writing, so each test body runs once with unnamed and once
    // with named files.
    void SetUp() override { FileSystem.UnnamedFiles = GetParam(); }
    void TearDown() override {
        std::error_code ignored;
        // A test may change the folder's mode; the owner's rights are added back here, before the
        // fixture's members are destroyed. An error is ignored, as it says nothing about the case.
        fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    // Writes content in pieces of 7 bytes, as a picture writer would.
    static void WritePicture(IDestination& destination, const std::string& content) {
        Varno::Common::Streams::TStream& stream = destination.Open();
        // 100000 bytes make 14285 writes of 7 and a last one of 5. Empty content makes no write at
        // all but is still opened and committed.
        for (std::size_t i = 0; i < content.size(); i += 7)
            stream.WriteBuffer(content.data() + i, static_cast<int64_t>(std::min<std::size_t>(7, content.size() - i)));
        // Commit is part of this helper, so a test that expects WritePicture to raise covers
        // opening, writing and putting in place together.
        destination.Commit();
    }
    const TesseraTest::TScratchFolder Scratch{"tessera-destination"};
    // Declared after Scratch because it is initialised from it.
    const fs::path Folder = Scratch.Path();
    TFailingFileSystem FileSystem;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(TemporaryFiles, FileDestinationTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(FileDestinationTest, CreatesMissingFoldersAndReplacesTheWholeFile) {
    const fs::path target = Folder / "a" / "b" / "picture.png";
    {
        // Neither "a" nor "b" exists yet, so the destination has to make two levels.
        TFileDestination destination(target, FileSystem);
        WritePicture(destination, std::string(100000, 'x'));
    }
    EXPECT_EQ(TesseraTest::ReadFile(target), std::string(100000, 'x'));
    {
        TFileDestination destination(target, FileSystem);
        WritePicture(destination, "short");
    }
    EXPECT_EQ(TesseraTest::ReadFile(target), "short"); // no stale bytes from the longer file
    // The exact list also shows that the folder for records does not stay after a finished save.
    EXPECT_EQ(Entries(target.parent_path()), std::vector<std::string>{"picture.png"});
}

TEST_P(FileDestinationTest, NewFileHasNormalPermissions) {
    // The umask belongs to the whole process: it is fixed here to make the result predictable,
    // 0666 less 022 giving 0644, and put back straight after the save.
    const mode_t old = ::umask(022);
    {
        TFileDestination destination(Folder / "p.bmp", FileSystem);
        WritePicture(destination, "BM");
    }
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat((Folder / "p.bmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_P(FileDestinationTest, WithoutCommitTheTargetIsUntouchedAndNoTemporaryFileStays) {
    const fs::path target = Folder / "keep.png";
    TesseraTest::WriteFile(target, "old picture");
    {
        TFileDestination destination(target, FileSystem);
        // Opened and written but not committed, which is what an exception in a picture writer
        // leads to; the destructor has to clear up.
        destination.Open().WriteBuffer("new", 3);
        if (GetParam()) {
            EXPECT_EQ(Entries(Folder), std::vector<std::string>{"keep.png"}); // unnamed until complete
        } else {
            EXPECT_TRUE(fs::exists(destination.TemporaryName()));
            EXPECT_EQ(destination.TemporaryName().parent_path(), Folder); // same folder: rename stays atomic
        }
    } // a failure of the writer: destroyed without Commit
    EXPECT_EQ(TesseraTest::ReadFile(target), "old picture");
    EXPECT_EQ(Entries(Folder), std::vector<std::string>{"keep.png"});
}

TEST_P(FileDestinationTest, NameWithoutFolderIsAFileInTheCurrentDirectory) {
    const fs::path previous = fs::current_path();
    // The current directory is shared by the whole process, so the old one is restored before the
    // checks.
    fs::current_path(Folder);
    {
        // The name has no parent path. The destination ends inside this scope, while relative
        // names still resolve in the test's folder.
        TFileDestination destination("plain.png", FileSystem);
        WritePicture(destination, "data");
    }
    fs::current_path(previous);
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "plain.png"), "data");
}

TEST_P(FileDestinationTest, ExistingFolderIsAcceptedAndAFileInTheWayIsNamed) {
    fs::create_directories(Folder / "there");
    {
        TFileDestination destination(Folder / "there" / "x.png", FileSystem);
        WritePicture(destination, "1");
    }
    TesseraTest::WriteFile(Folder / "blocker", "not a folder");
    // Constructing the destination touches nothing that can fail here; the error is expected from
    // Open.
    TFileDestination destination(Folder / "blocker" / "sub" / "x.png", FileSystem);
    ASSERT_TRUE(TesseraTest::Throws<Varno::Common::Streams::EFCreateError>(
        [&] { destination.Open(); },
        [&](const Varno::Common::Streams::EFCreateError& error) {
            // The level named is the file in the way and not "sub" below it. The text after the
            // path is left open by searching instead of comparing.
            EXPECT_NE(std::string(error.what()).find("Cannot create folder \"" + (Folder / "blocker").string() + "\""),
                      std::string::npos)
                << error.what();
        }));
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "blocker"), "not a folder");
}

TEST_P(FileDestinationTest, FolderThatCannotBeCreatedFailsBeforeAnyFileExists) {
    FileSystem.MakeDirectoryError = EACCES;
    TFileDestination destination(Folder / "new" / "x.png", FileSystem);
    EXPECT_THROW(
        {
            try {
                destination.Open();
            } catch (const Varno::Common::Streams::EFCreateError& error) {
                // Checked in an inner catch and thrown on, so that EXPECT_THROW still sees the
                // exception and can check its type.
                EXPECT_EQ(std::string(error.what()),
                          "Cannot create folder \"" + (Folder / "new").string() + "\". Permission denied");
                throw;
            }
        },
        Varno::Common::Streams::EFCreateError);
    // Open makes the folders before the file, so a refused folder leaves nothing at all behind.
    EXPECT_TRUE(Entries(Folder).empty());
}

TEST_P(FileDestinationTest, FileThatCannotBeCreatedRaisesEFCreateError) {
    FileSystem.OpenError = EROFS;
    TFileDestination destination(Folder / "x.png", FileSystem);
    ASSERT_TRUE(TesseraTest::Throws<Varno::Common::Streams::EFCreateError>(
        [&] { destination.Open(); },
        [&](const Varno::Common::Streams::EFCreateError& error) {
            // The message names the picture asked for, even where the open that failed was for a
            // temporary name.
            EXPECT_EQ(std::string(error.what()),
                      "Cannot create file \"" + (Folder / "x.png").string() + "\". Read-only file system");
        }));
}

TEST_P(FileDestinationTest, TakenTemporaryNamesArePassedOverNinetyNineTimes) {
    // With 99 names taken the hundredth try succeeds; with 100 taken, further down, the save gives
    // up.
    FileSystem.ExistingNames = 99;
    {
        TFileDestination destination(Folder / "x.png", FileSystem);
        WritePicture(destination, "ok");
    }
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "x.png"), "ok");
    if (GetParam()) return; // an unnamed file takes no name on its way to a new file
    FileSystem.ExistingNames = 100;
    TFileDestination destination(Folder / "y.png", FileSystem);
    // The tries end without a system error to quote, so the message is the path alone, without
    // quotes or a text after it.
    ASSERT_TRUE(TesseraTest::Throws<Varno::Common::Streams::EFCreateError>(
        [&] { WritePicture(destination, "no name left"); }, "Cannot create file " + (Folder / "y.png").string()));
    EXPECT_EQ(Entries(Folder), std::vector<std::string>{"x.png"});
}

TEST_P(FileDestinationTest, FailuresWhileWritingOrPuttingInPlaceKeepTheOldFile) {
    // One failure per row: a zero error field means that the step works, and Message is how the
    // raised text must begin.
    struct TCase {
        const char* Name;
        int64_t DiskSpace; // -1: unlimited
        uint32_t CloseError;
        uint32_t RenameError;
        uint32_t SyncError;
        const char* Message;
    } const cases[] = {
        {"disk full half-way", 70000, 0, 0, 0, "Cannot write file"},
        {"disk full at once", 0, 0, 0, 0, "Cannot write file"},
        {"close reports a delayed write error", -1, EIO, 0, 0, "Cannot write file"},
        {"rename refused", -1, 0, EACCES, 0, "Cannot create file"},
        {"the flush to disk fails", -1, 0, 0, EIO, "Cannot write file"},
    };
    // A new target: nothing may stay under its name, also once the file had it.
    struct TNewCase {
        const char* Name;
        uint32_t LinkError;
        uint32_t CloseError;
        const char* Message;
    } const newCases[] = {
        {"an unnamed file that cannot be linked", EPERM, 0, "Cannot create file"},
        {"close fails after the file got its name", 0, EIO, "Cannot write file"},
    };
    const fs::path fresh = Folder / "fresh.png";
    for (const TNewCase& c : newCases) {
        SCOPED_TRACE(c.Name);
        // A named file is not linked into place, so LinkError would have no effect there and the
        // save would succeed.
        if (c.LinkError != 0 && !GetParam()) continue; // only unnamed files are linked
        // A fresh file system for each case keeps the errors set for one from reaching the next.
        TFailingFileSystem fileSystem;
        fileSystem.UnnamedFiles = GetParam();
        fileSystem.LinkError = c.LinkError;
        fileSystem.CloseError = c.CloseError;
        {
            // The destination must be destroyed before the folder is listed, because its
            // destructor may still have to remove files.
            TFileDestination destination(fresh, fileSystem);
            ASSERT_TRUE(TesseraTest::Throws<Varno::Common::Exception>(
                [&] { WritePicture(destination, "data"); },
                [&](const Varno::Common::Exception& error) {
                    // Searching backwards from position 0 can match at the start alone, so this
                    // tests a prefix. The closing quote and full stop show that the picture's own
                    // path is named and that a reason follows.
                    EXPECT_EQ(
                        std::string(error.what()).rfind(std::string(c.Message) + " \"" + fresh.string() + "\". ", 0),
                        0u)
                        << error.what();
                }));
        }
        // In the close case the file already had its final name when the error came, so that name
        // has to be taken away again.
        EXPECT_TRUE(Entries(Folder).empty());
    }
    const fs::path target = Folder / "old.png";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Written anew in each round, so a case that damaged the old picture cannot affect the
        // next one.
        TesseraTest::WriteFile(target, "the previous picture");
        TFailingFileSystem fileSystem;
        fileSystem.UnnamedFiles = GetParam();
        fileSystem.DiskSpace = c.DiskSpace;
        fileSystem.CloseError = c.CloseError;
        fileSystem.RenameError = c.RenameError;
        fileSystem.SyncError = c.SyncError;
        {
            TFileDestination destination(target, fileSystem);
            ASSERT_TRUE(TesseraTest::Throws<Varno::Common::Exception>(
                [&] { WritePicture(destination, std::string(200000, 'p')); },
                [&](const Varno::Common::Exception& error) {
                    EXPECT_EQ(
                        std::string(error.what()).rfind(std::string(c.Message) + " \"" + target.string() + "\". ", 0),
                        0u)
                        << error.what();
                }));
        }
        // With 70000 bytes of space the failure comes after a good part of the 200000 bytes was
        // written, and still none of them may be seen under the target's name.
        EXPECT_EQ(TesseraTest::ReadFile(target), "the previous picture");
        EXPECT_EQ(Entries(Folder), std::vector<std::string>{"old.png"});
    }
}

TEST_P(FileDestinationTest, SmallWritesAreBufferedIntoFewSystemCallsAndNothingElse) {
    // Counts the calls a picture written front to back has no need of.
    struct TCountingFileSystem final : TFailingFileSystem {
        int SeekCalls = 0;
        int TruncateCalls = 0;
        int64_t Seek(THandle handle, int64_t offset, Varno::Common::Streams::TSeekOrigin origin,
                     uint32_t& errorCode) override {
            // Counts and then passes the call on, so the save behaves as with the plain fake and
            // the numbers describe a real run.
            ++SeekCalls;
            return TFailingFileSystem::Seek(handle, offset, origin, errorCode);
        }
        bool Truncate(THandle handle, int64_t size, uint32_t& errorCode) override {
            ++TruncateCalls;
            return TFailingFileSystem::Truncate(handle, size, errorCode);
        }
    } counting;
    counting.UnnamedFiles = GetParam();
    {
        TFileDestination destination(Folder / "x.png", counting);
        WritePicture(destination, std::string(30000, 'q')); // about 4,300 writes of 7 bytes
    }
    // Read after the destination is gone, so calls made while closing count too. A single write
    // means that all 30000 bytes were gathered before the first system call.
    EXPECT_EQ(counting.WriteCalls, 1);
    // A picture written front to back needs no position set and no size changed.
    EXPECT_EQ(counting.SeekCalls, 0);
    EXPECT_EQ(counting.TruncateCalls, 0);
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "x.png"), std::string(30000, 'q'));
}

TEST_P(FileDestinationTest, NewFilesAreCreatedExclusivelyAndNeverThroughALink) {
    // A name planted in a shared folder, as a file or as a link, is never opened.
    using Varno::Common::Streams::IFileSystem;
    // The real system is used here and not the fake, since the point is how it treats a name that
    // exists.
    IFileSystem& system = Varno::Common::Streams::SystemFileSystem();
    // The request a destination makes for its temporary file.
    const IFileSystem::TOpenRequest newFile{IFileSystem::TAccess::Write, IFileSystem::TDisposition::CreateNew,
                                            IFileSystem::TShare::Exclusive, 0666};
    // Expects the open to fail and returns the error code, which the caller gives to
    // IsAlreadyExists to tell a taken name from other failures.
    const auto createNew = [&](const fs::path& name) {
        uint32_t error = 0;
        EXPECT_EQ(system.Open(name, newFile, error), IFileSystem::InvalidHandle);
        return error;
    };
    TesseraTest::WriteFile(Folder / "file", "theirs");
    EXPECT_TRUE(system.IsAlreadyExists(createNew(Folder / "file")));
    // The link leads to a file that does not exist. An open that followed it would create
    // "victim", which the check below would find.
    fs::create_symlink(Folder / "victim", Folder / "link");
    EXPECT_TRUE(system.IsAlreadyExists(createNew(Folder / "link")));
    EXPECT_FALSE(fs::exists(Folder / "victim"));
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "file"), "theirs");
}

TEST_P(FileDestinationTest, DevicesFifosAndSocketsAreWrittenDirectlyAndStayWhatTheyAre) {
    const std::string picture(5000, 'd'); // fits in a pipe's and a socket's buffer: no reader needs to run meanwhile
    // A FIFO, with its reader there before the save (so that opening it for writing does not wait).
    ASSERT_EQ(::mkfifo((Folder / "fifo").c_str(), 0600), 0);
    // O_NONBLOCK lets the read end open although no writer is there; without it this call would
    // wait for one and the test would stand still.
    const int reader = ::open((Folder / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // A socket that listens; it takes the connection into its backlog.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (Folder / "socket").c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The connection made during the save waits in the backlog until accept is called after the
    // loop.
    ASSERT_EQ(::listen(listener, 1), 0);
    // A character device: a copy of the null device, where the system lets us make one.
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    // Making a device node needs rights that a normal user lacks, so its failure drops the device
    // case and not the whole test.
    const bool device = ::mknod((Folder / "null").c_str(), S_IFCHR | 0666, null.st_rdev) == 0;
    if (!device) std::printf("no device node made here (%s): the device case is left out\n", std::strerror(errno));

    for (const char* name : {"fifo", "socket", "null"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "null" && !device) continue;
        const fs::path node = Folder / name;
        // Inode, type and device number are taken before the save; a rename over the node would
        // change the inode even if the name stayed.
        const struct stat before = Status(node);
        TFailingFileSystem fileSystem;
        fileSystem.UnnamedFiles = GetParam();
        {
            TFileDestination destination(node, fileSystem);
            WritePicture(destination, picture);
            // An empty name shows that no temporary file was used: a rename would put a regular
            // file where the node was.
            EXPECT_TRUE(destination.TemporaryName().empty());
        }
        const struct stat after = Status(node);
        EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_GE(fileSystem.WriteCalls, 1);
    }
    // One byte more than the picture, so that a save that wrote too much would show in the count.
    std::string received(picture.size() + 1, '\0');
    EXPECT_EQ(::read(reader, received.data(), received.size()), static_cast<ssize_t>(picture.size()));
    EXPECT_EQ(received.substr(0, picture.size()), picture);
    // The listener does not block, so a save that never connected gives an error here instead of a
    // wait.
    const int connection = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0) << "nobody connected";
    std::string streamed;
    char buffer[4096];
    // The destination has closed its end by now, so the loop ends with a read of 0 once the
    // buffered bytes are taken.
    for (ssize_t n; (n = ::read(connection, buffer, sizeof buffer)) > 0;)
        streamed.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ(streamed, picture);
    for (int fd : {reader, listener, connection}) ::close(fd);
    std::vector<std::string> expected{"fifo", "socket"};
    // The list is sorted, and "null" belongs between "fifo" and "socket".
    if (device) expected.insert(expected.begin() + 1, "null");
    EXPECT_EQ(Entries(Folder), expected); // no temporary file, no regular file made
}

TEST_P(FileDestinationTest, LinksStayAndTheFileTheyLeadToIsReplacedInItsOwnFolder) {
    fs::create_directories(Folder / "real");
    const fs::path file = Folder / "real" / "pic.png";
    TesseraTest::WriteFile(file, "the old picture");
    ::chmod(file.c_str(), 0600);
    // The link texts are relative and count from the folder of the link, not from the current
    // directory.
    fs::create_symlink("real/pic.png", Folder / "link.png");
    fs::create_symlink("link.png", Folder / "chain.png");     // a link to a link
    fs::create_symlink("real/new.png", Folder / "ahead.png"); // leads to no file yet

    int round = 0;
    for (const char* name : {"link.png", "chain.png", "ahead.png"}) {
        SCOPED_TRACE(name);
        // The number tells which save wrote last: link.png and chain.png both lead to pic.png, so
        // it ends with "picture 2", and new.png gets "picture 3".
        const std::string content = "picture " + std::to_string(++round);
        TFileDestination destination(Folder / name, FileSystem);
        destination.Open().WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
        if (!GetParam()) {
            // The temporary file lies beside the file that the link leads to and not beside the
            // link, so the rename stays within one folder.
            EXPECT_EQ(destination.TemporaryName().parent_path(), Folder / "real");
        }
        destination.Commit();
        EXPECT_EQ(TesseraTest::ReadFile(Folder / name), content);
    }
    EXPECT_EQ(fs::read_symlink(Folder / "link.png"), "real/pic.png");
    EXPECT_EQ(fs::read_symlink(Folder / "chain.png"), "link.png");
    EXPECT_EQ(fs::read_symlink(Folder / "ahead.png"), "real/new.png");
    EXPECT_EQ(TesseraTest::ReadFile(file), "picture 2");
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "real" / "new.png"), "picture 3");
    // The mode set before the loop has lasted through two replacements.
    EXPECT_EQ(Status(file).st_mode & 07777, 0600u);
    EXPECT_EQ(Entries(Folder), (std::vector<std::string>{"ahead.png", "chain.png", "link.png", "real"}));
    EXPECT_EQ(Entries(Folder / "real"), (std::vector<std::string>{"new.png", "pic.png"}));
}

TEST_P(FileDestinationTest, ALinkTheSystemWouldNotFollowInASharedFolderIsRefused) {
    // The system's rule: in a sticky folder that everyone may write, a link of
    // another user is not followed. Needs the rule switched on and root (to
    // plant a link of another user).
    std::ifstream setting("/proc/sys/fs/protected_symlinks");
    // Stays 0 when the setting cannot be read, so the test is skipped on a system without it.
    int protectedLinks = 0;
    setting >> protectedLinks;
    if (protectedLinks != 1 || ::geteuid() != 0) GTEST_SKIP() << "links in shared folders are not protected here";
    const fs::path shared = Folder / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    TesseraTest::WriteFile(Folder / "victim.png", "not theirs to replace");
    fs::create_symlink(Folder / "victim.png", shared / "bait.png");
    // lchown changes the link itself. Following it would change the owner of victim.png and leave
    // the link our own, to which the rule does not apply.
    ASSERT_EQ(::lchown((shared / "bait.png").c_str(), 12345, 12345), 0);
    TFileDestination destination(shared / "bait.png", FileSystem);
    // The destination resolves links to find the real file, so it must itself respect a link that
    // the system refuses; simply replacing the link's target would get past the rule.
    EXPECT_THROW(WritePicture(destination, "planted"), Varno::Common::Streams::EFCreateError);
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "victim.png"), "not theirs to replace");
    EXPECT_TRUE(fs::is_symlink(shared / "bait.png"));
}

TEST_P(FileDestinationTest, AReplacedFileKeepsItsModeOwnerAndGroup) {
    const bool root = ::geteuid() == 0;
    // Under this umask a file made with 0666 gets 0644. The group's write bit in 0664 and the
    // execute bits in 0755 therefore have to be set explicitly.
    const mode_t old = ::umask(022);
    for (const mode_t mode : {0600, 0640, 0664, 0755}) {
        SCOPED_TRACE(mode);
        const fs::path target = Folder / "kept.png";
        TesseraTest::WriteFile(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        // Giving a file to another user needs root; without it the loop checks the mode alone.
        if (root) {
            ASSERT_EQ(::chown(target.c_str(), 12345, 23456), 0); // a file of another user
        }
        {
            TFileDestination destination(target, FileSystem);
            destination.Open().WriteBuffer("new", 3);
            // Until it takes the old file's place the picture is ours alone.
            if (!GetParam()) {
                EXPECT_EQ(Status(destination.TemporaryName()).st_mode & 07777, 0600u);
            }
            destination.Commit();
        }
        // Taken after the destination is gone, so it describes the file that now holds the
        // target's name.
        const struct stat info = Status(target);
        EXPECT_EQ(TesseraTest::ReadFile(target), "new");
        EXPECT_EQ(info.st_mode & 07777, mode);
        if (root) {
            EXPECT_EQ(info.st_uid, 12345u);
            EXPECT_EQ(info.st_gid, 23456u);
        }
    }
    ::umask(old);
}

TEST_P(FileDestinationTest, AFileThisProcessMayNotWriteIsRefusedAsOpeningItWouldBe) {
    // The folder lets anyone rename over its files; the files' own permissions refuse.
    ASSERT_EQ(::chmod(Folder.c_str(), 0777), 0);
    // A file of 0644 refuses only others: the child is another user when we are root.
    const std::vector<mode_t> modes = ::geteuid() == 0 ? std::vector<mode_t>{0444, 0644} : std::vector<mode_t>{0444};
    for (const mode_t mode : modes) {
        SCOPED_TRACE(mode);
        const fs::path target = Folder / "theirs.png";
        TesseraTest::WriteFile(target, "keep me");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        const bool unnamed = GetParam();
        // In a child: as root, with a user's rights (root may write any file).
        EXPECT_EXIT(
            {
                if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
                TFailingFileSystem fileSystem;
                fileSystem.UnnamedFiles = unnamed;
                try {
                    // The destination lives inside the try, so it is destroyed while the exception
                    // is handled; _Exit runs no destructors and would leave its files in the
                    // folder.
                    TFileDestination destination(target, fileSystem);
                    WritePicture(destination, "replaced");
                } catch (const Varno::Common::Exception& error) {
                    // EXPECT_EXIT matches its pattern against the child's standard error, so the
                    // message has to be printed there.
                    std::fprintf(stderr, "%s\n", error.what());
                    // The exit codes keep the outcomes apart: 0 means that the save went through,
                    // 2 that the child could not give up root, and 3 the expected refusal.
                    std::_Exit(3);
                }
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(3), "Cannot create file \".*theirs.png\"\\. Permission denied");
        EXPECT_EQ(TesseraTest::ReadFile(target), "keep me");
        EXPECT_EQ(Entries(Folder), std::vector<std::string>{"theirs.png"});
    }
}

TEST_P(FileDestinationTest, OnlyAReplacedFileIsFlushedToDiskBeforeItTakesTheOldPlace) {
    {
        TFileDestination destination(Folder / "x.png", FileSystem);
        WritePicture(destination, "first"); // a new file: no flush, the batch's usual case
    }
    EXPECT_EQ(FileSystem.SyncCalls, 0);
    {
        TFileDestination destination(Folder / "x.png", FileSystem);
        WritePicture(destination, "second");
    }
    // The count runs on over both saves, so the one flush belongs to the second, which found an
    // old picture to lose.
    EXPECT_EQ(FileSystem.SyncCalls, 1);
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "x.png"), "second");
}

TEST_P(FileDestinationTest, LeftOversOfEndedProcessesAreRemovedByALaterSave) {
    // Our temporary names: "." NAME ".~" process id and counter (8 hexadecimal digits each) ".tmp",
    // each with its record in the records folder. 0x7FFFFFF0 is above any process id the system hands out.
    const std::string ended = Hex8(0x7FFFFFF0);
    // The parent is running while this test runs, so a file carrying its id must be taken as one
    // still being written.
    const std::string living = Hex8(static_cast<uint32_t>(::getppid()));
    // The second name belongs to another picture: the save clears what ended processes left in the
    // folder, not just files for its own target.
    const std::vector<std::string> removed{".x.png.~" + ended + "00000001.tmp",
                                           ".other.png.~" + ended + "0000002A.tmp"};
    // Each differs from a left-over in one point: a living process, no leading dot, a "g" that is
    // no hexadecimal digit, and the wrong ending.
    const std::vector<std::string> kept{".x.png.~" + living + "00000000.tmp", "x.png.~" + ended + "00000000.tmp",
                                        ".x.png.~" + ended + "0000000g.tmp", ".x.png.~" + ended + "00000000.bak"};
    fs::create_directory(Folder / kRecords);
    for (const std::string& name : removed) {
        TesseraTest::WriteFile(Folder / name, "complete but never renamed");
        TesseraTest::WriteFile(Folder / kRecords / name, "");
    }
    for (const std::string& name : kept) {
        TesseraTest::WriteFile(Folder / name, "not a left-over");
        // These have records as well, so a record alone is not enough for a file to be removed.
        TesseraTest::WriteFile(Folder / kRecords / name, "");
    }
    TesseraTest::WriteFile(Folder / "picture.png", "");
    {
        TFileDestination destination(Folder / "x.png", FileSystem);
        destination.Open().WriteBuffer("new", 3);
        if (!GetParam()) { // the name a kill would leave names this process
            // The first 16 characters are the 8 of ".x.png.~" and the 8 digits of the process id;
            // the counter after them is left open.
            EXPECT_EQ(destination.TemporaryName().filename().string().substr(0, 16),
                      ".x.png.~" + Hex8(static_cast<uint32_t>(::getpid())));
        }
        destination.Commit();
    }
    std::vector<std::string> expected = kept;
    // The records folder is expected to stay because the records of the kept files are still in
    // it.
    expected.insert(expected.end(), {"picture.png", "x.png", kRecords});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(Folder), expected);
    std::vector<std::string> records = kept;
    std::sort(records.begin(), records.end());
    // The records of the removed files went with them, and this save left none of its own.
    EXPECT_EQ(Entries(Folder / kRecords), records);
}

TEST_P(FileDestinationTest, ASaveKilledPartWayIsClearedByTheNextSaveOfAnotherProcess) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) { // killed after writing part of its picture: nothing ends it
        TFileDestination destination(Folder / "x.png", FileSystem);
        // The following _exit runs no destructors, so the destination cannot clear up, just as
        // after a kill.
        destination.Open().WriteBuffer("partial", 7);
        ::_exit(0);
    }
    int status = 0;
    // Waiting also collects the child; until then its id would still belong to a process and the
    // file would not count as left over.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (GetParam()) {
        EXPECT_EQ(Entries(Folder), std::vector<std::string>{}); // an unnamed file ends with its process
    } else {
        const std::vector<std::string> entries = Entries(Folder);
        ASSERT_EQ(entries.size(), 2u);
        const std::string& leftOver = entries[1]; // the records folder sorts first
        EXPECT_EQ(entries[0], kRecords);
        EXPECT_EQ(leftOver.substr(0, 16), ".x.png.~" + Hex8(static_cast<uint32_t>(child)));
        EXPECT_EQ(Entries(Folder / kRecords), std::vector<std::string>{leftOver});
    }
    {
        // A different target on purpose: the next save in the folder clears up, whichever picture
        // it writes.
        TFileDestination destination(Folder / "y.png", FileSystem);
        WritePicture(destination, "next");
    }
    // With the last record removed, the records folder is gone too.
    EXPECT_EQ(Entries(Folder), std::vector<std::string>{"y.png"});
}

// One case, not one per way of writing: the look for left-overs is the same.
class FolderOfPictures : public FileDestinationTest {};
// The fixed value false selects named temporary files.
INSTANTIATE_TEST_SUITE_P(NamedTemporaryFiles, FolderOfPictures, ::testing::Values(false));

TEST_P(FolderOfPictures, TheLookForLeftOversReadsTheRecordsNotAHundredThousandPictures) {
    std::string name = (Folder / "picture-000000.png").string();
    // The last ten characters are six digits and ".png", so this is the offset of the first digit.
    const std::size_t digits = name.size() - 10;
    for (int i = 0; i < 100000; ++i) { // empty files, made without opening them
        std::snprintf(name.data() + digits, 7, "%06d", i);
        // snprintf ends its six digits with a zero byte, which falls on the dot; the dot is put
        // back to keep the name whole.
        name[digits + 6] = '.';
        ASSERT_EQ(::mknod(name.c_str(), S_IFREG | 0644, 0), 0) << name;
    }
    const std::string leftOver = ".x.png.~" + Hex8(0x7FFFFFF0) + "00000000.tmp";
    TesseraTest::WriteFile(Folder / leftOver, "complete but never renamed");
    fs::create_directory(Folder / kRecords);
    TesseraTest::WriteFile(Folder / kRecords / leftOver, "");
    {
        TFileDestination destination(Folder / "x.png", FileSystem);
        WritePicture(destination, "new");
    }
    // Going through the folder itself would count a hundred thousand entries and make each save
    // slower as a batch grows.
    EXPECT_EQ(FileSystem.ListedEntries, 1); // the one record, and no other listing
    EXPECT_FALSE(fs::exists(Folder / leftOver));
    EXPECT_FALSE(fs::exists(Folder / kRecords));
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "x.png"), "new");
}

TEST_P(FileDestinationTest, NamesCloseToTheSystemLimitAreReplacedThroughShortenedTemporaryNames) {
    // 250 bytes; the second is cut inside a two-byte character at the temporary name's limit.
    std::string accented = "a";
    while (accented.size() < 245) accented += "\xC3\xA9";
    const std::string names[] = {std::string(246, 'n') + ".png", accented + ".png"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const fs::path target = Folder / name;
        TesseraTest::WriteFile(target, "old");
        {
            TFileDestination destination(target, FileSystem);
            destination.Open().WriteBuffer("new", 3);
            if (!GetParam()) {
                const std::string temporary = destination.TemporaryName().filename().string();
                // Unshortened, a name of 250 bytes would need 1 + 250 + 2 + 16 + 4 = 273 with the
                // dot, the mark, the digits and the ending, above the limit of 255.
                EXPECT_LE(temporary.size(), 255u);
                std::u16string ignored;
                // The strict conversion rejects half a character, so the shortening must step back
                // to a character's start.
                EXPECT_EQ(Varno::Common::Strings::Utf8ToUtf16Strict(temporary, ignored),
                          Varno::Common::Strings::kValidUtf8);
                EXPECT_EQ(temporary.rfind("." + name.substr(0, 20), 0), 0u) << temporary;
            }
            destination.Commit();
        }
        EXPECT_EQ(TesseraTest::ReadFile(target), "new");
        EXPECT_EQ(Entries(Folder), std::vector<std::string>{name});
        // Removed so that the next round finds its own file alone in the folder.
        fs::remove(target);
    }
}

TEST_P(FileDestinationTest, AFileInUseIsWrittenInPlaceWhenOnlyThatStopsTheRename) {
    // As Windows refuses to rename over a file another program holds open.
    const fs::path target = Folder / "held.png";
    TesseraTest::WriteFile(target, "a longer old picture");
    // The inode shows afterwards whether the file was written in place or replaced by another.
    const ino_t inode = Status(target).st_ino;
    // The rename fails with EBUSY, and InUseError makes the fake count that same code as a file in
    // use. A refusal with another code, such as the EACCES case above, keeps the old picture and
    // raises.
    FileSystem.RenameError = FileSystem.InUseError = EBUSY;
    {
        TFileDestination destination(target, FileSystem);
        WritePicture(destination, "in place");
    }
    EXPECT_EQ(TesseraTest::ReadFile(target), "in place"); // nothing of the old picture after it
    EXPECT_EQ(Status(target).st_ino, inode);
    EXPECT_EQ(Entries(Folder), std::vector<std::string>{"held.png"});
    EXPECT_EQ(FileSystem.SyncCalls, 2); // the new file, then the old one written in place

    // A file that cannot be written in place either: that refusal is the one
    // told, as the rename's says less (on Windows "access denied" for a file in use).
    FileSystem.OpenExistingError = EACCES;
    TFileDestination destination(target, FileSystem);
    ASSERT_TRUE(TesseraTest::Throws<Varno::Common::Streams::EFCreateError>(
        [&] { WritePicture(destination, "refused"); },
        "Cannot create file \"" + target.string() + "\". Permission denied"));
    // The refused open must come before the old picture is cut, so the content of the first save
    // is still whole.
    EXPECT_EQ(TesseraTest::ReadFile(target), "in place");
}
