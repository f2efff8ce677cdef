// File destinations: folders made, files replaced whole, and every failure
// leaving the old file as it was and no temporary file behind.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "FailingFileSystem.h"
#include "foundation/streams/FileSystem.h"
#include "foundation/streams/Stream.h"
#include "generator/Destination.h"

using namespace QRCodeGenerator;
namespace fs = std::filesystem;

using TesseraTest::TFailingFileSystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every case with unnamed files (Linux) and with named temporary files (elsewhere).
class FileDestinationTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        FileSystem.UnnamedFiles = GetParam();
        char pattern[] = "/tmp/tessera-destination-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(Folder, ignored);
    }
    // Writes content in pieces of 7 bytes, as a picture writer would.
    static void WritePicture(IDestination& destination, const std::string& content) {
        Varno::Common::Streams::TStream& stream = destination.Open();
        for (std::size_t i = 0; i < content.size(); i += 7)
            stream.WriteBuffer(content.data() + i, static_cast<int64_t>(std::min<std::size_t>(7, content.size() - i)));
        destination.Commit();
    }
    fs::path Folder;
    TFailingFileSystem FileSystem;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(TemporaryFiles, FileDestinationTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(FileDestinationTest, CreatesMissingFoldersAndReplacesTheWholeFile) {
    const fs::path target = Folder / "a" / "b" / "picture.png";
    {
        TFileDestination destination(target, FileSystem);
        WritePicture(destination, std::string(100000, 'x'));
    }
    EXPECT_EQ(ReadFile(target), std::string(100000, 'x'));
    {
        TFileDestination destination(target, FileSystem);
        WritePicture(destination, "short");
    }
    EXPECT_EQ(ReadFile(target), "short"); // no stale bytes from the longer file
    EXPECT_EQ(Entries(target.parent_path()), std::vector<std::string>{"picture.png"});
}

TEST_P(FileDestinationTest, NewFileHasNormalPermissions) {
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
    WriteFile(target, "old picture");
    {
        TFileDestination destination(target, FileSystem);
        destination.Open().WriteBuffer("new", 3);
        if (GetParam()) {
            EXPECT_EQ(Entries(Folder), std::vector<std::string>{"keep.png"}); // unnamed until complete
        } else {
            EXPECT_TRUE(fs::exists(destination.TemporaryName()));
            EXPECT_EQ(destination.TemporaryName().parent_path(), Folder); // same folder: rename stays atomic
        }
    } // a failure of the writer: destroyed without Commit
    EXPECT_EQ(ReadFile(target), "old picture");
    EXPECT_EQ(Entries(Folder), std::vector<std::string>{"keep.png"});
}

TEST_P(FileDestinationTest, NameWithoutFolderIsAFileInTheCurrentDirectory) {
    const fs::path previous = fs::current_path();
    fs::current_path(Folder);
    {
        TFileDestination destination("plain.png", FileSystem);
        WritePicture(destination, "data");
    }
    fs::current_path(previous);
    EXPECT_EQ(ReadFile(Folder / "plain.png"), "data");
}

TEST_P(FileDestinationTest, ExistingFolderIsAcceptedAndAFileInTheWayIsNamed) {
    fs::create_directories(Folder / "there");
    {
        TFileDestination destination(Folder / "there" / "x.png", FileSystem);
        WritePicture(destination, "1");
    }
    WriteFile(Folder / "blocker", "not a folder");
    TFileDestination destination(Folder / "blocker" / "sub" / "x.png", FileSystem);
    try {
        destination.Open();
        FAIL() << "a file in place of a folder was accepted";
    } catch (const Varno::Common::Streams::EFCreateError& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot create folder \"" + (Folder / "blocker").string() + "\""),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(ReadFile(Folder / "blocker"), "not a folder");
}

TEST_P(FileDestinationTest, FolderThatCannotBeCreatedFailsBeforeAnyFileExists) {
    FileSystem.MakeDirectoryError = EACCES;
    TFileDestination destination(Folder / "new" / "x.png", FileSystem);
    EXPECT_THROW(
        {
            try {
                destination.Open();
            } catch (const Varno::Common::Streams::EFCreateError& error) {
                EXPECT_EQ(std::string(error.what()),
                          "Cannot create folder \"" + (Folder / "new").string() + "\". Permission denied");
                throw;
            }
        },
        Varno::Common::Streams::EFCreateError);
    EXPECT_TRUE(Entries(Folder).empty());
}

TEST_P(FileDestinationTest, FileThatCannotBeCreatedRaisesEFCreateError) {
    FileSystem.OpenError = EROFS;
    TFileDestination destination(Folder / "x.png", FileSystem);
    try {
        destination.Open();
        FAIL();
    } catch (const Varno::Common::Streams::EFCreateError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + (Folder / "x.png").string() + "\". Read-only file system");
    }
}

TEST_P(FileDestinationTest, TakenTemporaryNamesArePassedOver) {
    FileSystem.ExistingNames = 5;
    {
        TFileDestination destination(Folder / "x.png", FileSystem);
        WritePicture(destination, "ok");
    }
    EXPECT_EQ(ReadFile(Folder / "x.png"), "ok");
}

TEST_P(FileDestinationTest, FailuresWhileWritingOrPuttingInPlaceKeepTheOldFile) {
    struct TCase {
        const char* Name;
        int64_t DiskSpace; // -1: unlimited
        uint32_t CloseError;
        uint32_t RenameError;
        const char* Message;
    } const cases[] = {
        {"disk full half-way", 70000, 0, 0, "Cannot write file"},
        {"disk full at once", 0, 0, 0, "Cannot write file"},
        {"close reports a delayed write error", -1, EIO, 0, "Cannot write file"},
        {"rename refused", -1, 0, EACCES, "Cannot create file"},
    };
    // An unnamed file that cannot be linked (a new target).
    FileSystem.LinkError = EPERM;
    if (GetParam()) {
        TFileDestination destination(Folder / "fresh.png", FileSystem);
        EXPECT_THROW(WritePicture(destination, "data"), Varno::Common::Streams::EFCreateError);
        EXPECT_TRUE(Entries(Folder).empty());
    }
    const fs::path target = Folder / "old.png";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(target, "the previous picture");
        TFailingFileSystem fileSystem;
        fileSystem.UnnamedFiles = GetParam();
        fileSystem.DiskSpace = c.DiskSpace;
        fileSystem.CloseError = c.CloseError;
        fileSystem.RenameError = c.RenameError;
        {
            TFileDestination destination(target, fileSystem);
            try {
                WritePicture(destination, std::string(200000, 'p'));
                FAIL() << "no failure";
            } catch (const Varno::Common::Exception& error) {
                EXPECT_EQ(std::string(error.what()).rfind(std::string(c.Message) + " \"" + target.string() + "\". ", 0),
                          0u)
                    << error.what();
            }
        }
        EXPECT_EQ(ReadFile(target), "the previous picture");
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
    EXPECT_EQ(counting.WriteCalls, 1);
    EXPECT_EQ(counting.SeekCalls, 0);
    EXPECT_EQ(counting.TruncateCalls, 0);
    EXPECT_EQ(ReadFile(Folder / "x.png"), std::string(30000, 'q'));
}

TEST_P(FileDestinationTest, NewFilesAreCreatedExclusivelyAndNeverThroughALink) {
    // A name planted in a shared folder, as a file or as a link, is never opened.
    using Varno::Common::Streams::IFileSystem;
    IFileSystem& system = Varno::Common::Streams::SystemFileSystem();
    // The request a destination makes for its temporary file.
    const IFileSystem::TOpenRequest newFile{IFileSystem::TAccess::Write, IFileSystem::TDisposition::CreateNew,
                                            IFileSystem::TShare::Exclusive, 0666};
    const auto createNew = [&](const fs::path& name) {
        uint32_t error = 0;
        EXPECT_EQ(system.Open(name, newFile, error), IFileSystem::InvalidHandle);
        return error;
    };
    WriteFile(Folder / "file", "theirs");
    EXPECT_TRUE(system.IsAlreadyExists(createNew(Folder / "file")));
    fs::create_symlink(Folder / "victim", Folder / "link");
    EXPECT_TRUE(system.IsAlreadyExists(createNew(Folder / "link")));
    EXPECT_FALSE(fs::exists(Folder / "victim"));
    EXPECT_EQ(ReadFile(Folder / "file"), "theirs");
}
