/*
 * Runs TFileStream against real files in a folder made for the running test and, where a failure
 * is wanted, against a TFailingFileSystem handed to the stream's constructor. The content cases
 * let the stream go out of scope first and then read the file by separate means, so they check
 * what reached the disk and not the stream's own view. The failure cases set an error field on the
 * fake and compare the exception's type, and mostly its whole message, built from the file name
 * and std::strerror. The final case reaches files through TMemoryStream instead.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "FailingFileSystem.h"
#include "foundation/streams/FileStream.h"
#include "foundation/streams/MemoryStream.h"
#include "ExpectThrow.h"
#include "FileText.h"

using namespace Varno::Common::Streams;
namespace fs = std::filesystem;

namespace {

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name keeps cases apart and the process id keeps test programs that run at the
        // same time apart, so one run cannot delete the folder of another.
        FFolder = fs::temp_directory_path() /
                  ("tessera-streams-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // Process ids come round again, so a folder of the same name may be left from a run that
        // ended early; its files would spoil this test.
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
    }
    void TearDown() override { fs::remove_all(FFolder); }

    fs::path FFolder;
};

} // namespace

TEST_F(FileStreamTest, CreateReplacesAnExistingFileAndReadsBack) {
    const fs::path name = FFolder / "picture.bin";
    // The old content is longer than the three new bytes, so a file opened without being cut would
    // show a stale tail.
    TesseraTest::WriteFile(name, "a much longer old content that must not survive");
    {
        TFileStream stream(name, fmCreate);
        stream.WriteBuffer("new", 3);
        EXPECT_EQ(stream.GetSize(), 3);
    }
    EXPECT_EQ(TesseraTest::ReadFile(name), "new");

    TFileStream reader(name, fmOpenRead);
    char buffer[8] = {};
    // A read of 8 with 3 bytes left returns 3 and does not raise; at the end of the file Read
    // returns 0.
    EXPECT_EQ(reader.Read(buffer, 8), 3);
    EXPECT_EQ(std::string(buffer, 3), "new");
    EXPECT_EQ(reader.Read(buffer, 8), 0);
    EXPECT_EQ(reader.GetFileName(), name);
}

TEST_F(FileStreamTest, OpenModesReadWriteSeekAndSize) {
    const fs::path name = FFolder / "data.bin";
    TesseraTest::WriteFile(name, "0123456789");
    {
        TFileStream stream(name, fmOpenReadWrite | fmShareDenyWrite);
        // Ten bytes less four puts the position at 6; the two bytes written there leave it at 8.
        EXPECT_EQ(stream.Seek(-4, TSeekOrigin::soEnd), 6);
        stream.WriteBuffer("ab", 2);
        EXPECT_EQ(stream.GetPosition(), 8);
        stream.SetPosition(2);
        char c[2];
        stream.ReadBuffer(c, 2);
        EXPECT_EQ(std::string(c, 2), "23");
        stream.SetSize(7); // the position (4) stays
        EXPECT_EQ(stream.GetPosition(), 4);
        stream.SetSize(3); // the position moves to the new end
        EXPECT_EQ(stream.GetPosition(), 3);
    }
    // "ab" went to offsets 6 and 7 and both cuts removed it: size 7 drops offset 7, size 3 drops
    // the rest, and "012" stays.
    EXPECT_EQ(TesseraTest::ReadFile(name), "012");

    {
        TFileStream writer(name, fmOpenWrite); // keeps the content, writes from 0
        writer.WriteBuffer("X", 1);
    }
    EXPECT_EQ(TesseraTest::ReadFile(name), "X12");

    // A read-only stream refuses writes with the system's text.
    TFileStream reader(name, fmOpenRead);
    EXPECT_THROW(reader.WriteBuffer("y", 1), EWriteError);
}

TEST_F(FileStreamTest, ExclusiveCreateRefusesAnExistingFile) {
    const fs::path name = FFolder / "taken";
    TesseraTest::WriteFile(name, "keep");
    EXPECT_THROW(TFileStream(name, fmCreate | fmExclusive), EFCreateError);
    // The refusal must come before the file is cut, or the old content would be lost along with
    // the exception.
    EXPECT_EQ(TesseraTest::ReadFile(name), "keep");

    const fs::path fresh = FFolder / "fresh";
    { TFileStream stream(fresh, fmCreate | fmExclusive, 0600); }
    EXPECT_TRUE(fs::exists(fresh));
    // A mode of 0600 has no group or other bits for a usual umask to strip, so the result can be
    // compared without setting the umask first.
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileStreamTest, OpenAndCreateErrorsNameTheFileAndGiveTheSystemText) {
    struct Case {
        const char* label;
        fs::path name;
        uint16_t mode;
        // Selects both the exception type and the start of the message that the case expects.
        bool create;
        int code;
    };
    const Case cases[] = {
        {"missing file", FFolder / "none.png", fmOpenRead, false, ENOENT},
        {"missing folder", FFolder / "no" / "such" / "x.png", fmCreate, true, ENOENT},
        {"a folder", FFolder, fmOpenRead, false, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string text = std::strerror(c.code);
        // The message carries the absolute path, so a file given by a relative name can still be
        // found from the text.
        const std::string expected = std::string(c.create ? "Cannot create file \"" : "Cannot open file \"") +
                                     PathToUtf8(fs::absolute(c.name)) + "\". " + text;
        try {
            TFileStream stream(c.name, c.mode);
            // Reached when the constructor did not raise; FAIL returns from the test, so the cases
            // after it do not run.
            FAIL() << "no error";
        } catch (const EFCreateError& e) {
            EXPECT_TRUE(c.create);
            EXPECT_EQ(e.Message(), expected);
        } catch (const EFOpenError& e) {
            EXPECT_FALSE(c.create);
            EXPECT_EQ(e.Message(), expected);
        }
    }
    // Creating a file does not create its missing folders: the ENOENT case must leave nothing
    // behind.
    EXPECT_FALSE(fs::exists(FFolder / "no"));
}

TEST_F(FileStreamTest, RefusedOpenWithoutAnErrorCodeNamesTheFileOnly) {
    TesseraTest::TFailingFileSystem system;
    // The open is refused with code 0, for which there is no system text, so the expected message
    // ends after the path and has no quotes.
    system.OpenError = 0;
    const fs::path name = FFolder / "x.bmp";
    ASSERT_TRUE(TesseraTest::Throws<EFCreateError>([&] { TFileStream stream(name, fmCreate, 0666, system); },
                                                   "Cannot create file " + PathToUtf8(fs::absolute(name))));
    system.OpenError = EACCES;
    EXPECT_THROW(TFileStream(name, fmOpenRead, 0666, system), EFOpenError);
}

TEST_F(FileStreamTest, DiskFullDuringAWriteKeepsWhatWasWrittenAndRaisesWithTheSystemText) {
    TesseraTest::TFailingFileSystem system;
    system.DiskSpace = 10;
    // Pieces of at most 4 bytes into 10 bytes of space give 4 + 4 + 2, so Write has to go on after
    // a short piece to reach 10.
    system.MaxPiece = 4; // the system also takes the write in pieces
    const fs::path name = FFolder / "full.png";
    TFileStream stream(name, fmCreate, 0666, system);

    const std::string data(25, 'q');
    // The first call writes what fits and reports it ...
    EXPECT_EQ(stream.Write(data.data(), 25), 10);
    // ... the buffered write raises on the full disk with the name and the system's text.
    ASSERT_TRUE(
        TesseraTest::Throws<EWriteError>([&] { stream.WriteBuffer(data.data(), 25); },
                                         "Cannot write file \"" + PathToUtf8(name) + "\". " + std::strerror(ENOSPC)));
    // The stream is still open here, so the ten bytes are in the file without waiting for a close,
    // and the failed second write added nothing.
    EXPECT_EQ(TesseraTest::ReadFile(name), std::string(10, 'q'));
}

TEST_F(FileStreamTest, FailingReadRaisesWithTheSystemText) {
    const fs::path name = FFolder / "in.bin";
    TesseraTest::WriteFile(name, "abc");
    TesseraTest::TFailingFileSystem system;
    system.ReadError = EIO;
    TFileStream stream(name, fmOpenRead, 0666, system);
    char c;
    // Read must raise here; a return of 0 would look like the end of the file.
    ASSERT_TRUE(TesseraTest::Throws<EReadError>([&] { stream.Read(&c, 1); }, "Cannot read file \"" + PathToUtf8(name) +
                                                                                 "\". " + std::strerror(EIO)));
}

TEST_F(FileStreamTest, AdoptedFileIsNamedForItsTargetAndCloseReportsWhatFailed) {
    struct Case {
        const char* label;
        int64_t diskSpace;
        uint32_t closeError;
        int code;
    } const cases[] = {
        {"a write meets a full disk", 0, 0, ENOSPC},
        {"close reports a delayed write error", -1, EIO, EIO},
    };
    const IFileSystem::TOpenRequest request{IFileSystem::TAccess::Write, IFileSystem::TDisposition::CreateNew,
                                            IFileSystem::TShare::Exclusive, 0666};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TesseraTest::TFailingFileSystem system;
        // CreateNew refuses a name that exists, so the two cases use different files.
        const fs::path temporary = FFolder / (std::string(c.label) + ".tmp");
        uint32_t error = 0;
        const IFileSystem::THandle handle = system.Open(temporary, request, error);
        ASSERT_NE(handle, IFileSystem::InvalidHandle) << error;
        // The stream takes over an open handle and a name for its messages: the expected texts say
        // picture.png, not the temporary path that was opened.
        TFileStream stream(handle, "picture.png", system);
        // Set after the open, so that the failure falls on the write or the close.
        system.DiskSpace = c.diskSpace;
        system.CloseError = c.closeError;
        ASSERT_TRUE(TesseraTest::Throws<EWriteError>(
            [&] {
                // Both calls stand in one lambda because the cases fail at different points: one
                // on lack of space, the other not before the close.
                stream.WriteBuffer("data", 4);
                stream.Close();
            },
            std::string("Cannot write file \"picture.png\". ") + std::strerror(c.code)));
        if (c.closeError != 0) {
            EXPECT_EQ(stream.GetHandle(), IFileSystem::InvalidHandle); // closed all the same
        }
        // CloseError is still set in the second case, so a Close that went to the system again
        // would raise; after a failed close it has nothing left to do.
        EXPECT_NO_THROW(stream.Close());
        EXPECT_EQ(stream.GetHandle(), IFileSystem::InvalidHandle);
    }
}

TEST_F(FileStreamTest, MemoryStreamSavesToAndLoadsFromFiles) {
    TMemoryStream memory;
    memory.WriteBuffer("hello file", 10);
    const fs::path name = FFolder / "m.bin";
    memory.SaveToFile(name);
    EXPECT_EQ(TesseraTest::ReadFile(name), "hello file");

    TMemoryStream loaded;
    loaded.LoadFromFile(name);
    // The length is given because the loaded block holds the file's ten bytes and no promise of a
    // terminating zero.
    EXPECT_EQ(std::string(static_cast<const char*>(loaded.GetMemory()), 10), "hello file");
    EXPECT_THROW(loaded.LoadFromFile(FFolder / "missing"), EFOpenError);
}
