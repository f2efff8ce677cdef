/*
 * Exercises a stream that keeps small data in memory and spills larger data into one temporary
 * file, which is deleted with the stream. The platform scope stands in for the system, so a test
 * can fix the process id that file names start from, fill the disk or slip in another file system.
 * Streams sit in inner blocks where the folder is checked after their destruction.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "FailingFileSystem.h"
#include "FileToolsTestSupport.h"
#include "foundation/filetools/TemporaryStream.h"
#include "foundation/streams/FileSystem.h"
#include "foundation/streams/Stream.h"

using namespace TesseraTest;
using Varno::Common::FileTools::TTemporaryStream;
using Varno::Common::Streams::EWriteError;
using Varno::Common::Streams::TSeekOrigin;

namespace fs = std::filesystem;

namespace {

// Plain i * 31 repeats every 256 bytes, so swapped blocks could go unnoticed. Adding i >> 12
// shifts the values by one every 4096 bytes: data[0] is 0, while data[4096] is 1.
std::vector<uint8_t> Pattern(std::size_t count) {
    std::vector<uint8_t> data(count);
    for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    return data;
}

// The system's file calls, but the first file to be created exclusively is
// planted as a link to victim just before the creation, as a quicker
// attacker in a shared folder would.
class TRacingFileSystem : public TFailingFileSystem {
public:
    explicit TRacingFileSystem(fs::path victim) : FVictim(std::move(victim)) {}
    THandle Open(const fs::path& fileName, const TOpenRequest& request, uint32_t& errorCode) override {
        // Only the first exclusive creation is raced. The call then goes on to the base class,
        // which finds the name taken by the link, and the caller has to try another name.
        if (request.Disposition == TDisposition::CreateNew && Planted == 0) {
            fs::create_symlink(FVictim, fileName);
            ++Planted;
        }
        return TFailingFileSystem::Open(fileName, request, errorCode);
    }
    int Planted = 0;

private:
    fs::path FVictim;
};

} // namespace

TEST(TemporaryStream, SmallDataNeverTouchesTheDisk) {
    TPlatformScope scope;
    TScratchFolder folder;
    {
        TTemporaryStream stream(FolderOf(folder));
        const std::vector<uint8_t> data = Pattern(100);
        stream.WriteBuffer(data.data(), 100);
        std::vector<uint8_t> back(100);
        stream.SetPosition(0);
        stream.ReadBuffer(back.data(), 100);
        EXPECT_EQ(back, data);
        // An empty name means that no file has been made so far.
        EXPECT_TRUE(stream.GetFileName().empty());
        EXPECT_TRUE(folder.Entries().empty());
    }
    EXPECT_TRUE(folder.Entries().empty());
}

TEST(TemporaryStream, LargeDataSpillsIntoOneFileThatGoesWithTheStream) {
    TPlatformScope scope;
    // Fixes the process id so that the file name is predictable: 0x4321 gives VKT00004321.bin.
    scope.Platform.Files.Pid = 0x4321;
    TScratchFolder folder;
    const std::vector<uint8_t> data = Pattern(5 << 20);
    {
        TTemporaryStream stream(FolderOf(folder));
        stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        EXPECT_EQ(U8(stream.GetFileName()), U8(FolderOf(folder)) + "VKT00004321.bin");
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VKT00004321.bin"});
        // Temporary data must be readable by its owner alone, even in a shared folder; masking
        // with perms::all compares every permission bit.
        EXPECT_EQ(fs::status(U8(stream.GetFileName())).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);

        // Everything reads back, across the part in the file and the part in the buffer.
        std::vector<uint8_t> back(data.size());
        stream.SetPosition(0);
        stream.ReadBuffer(back.data(), static_cast<int64_t>(back.size()));
        EXPECT_EQ(back, data);
        // A change in the middle survives moves of the buffer.
        const uint8_t marks[3] = {1, 2, 3};
        // Overwrites the bytes at 3145728 to 3145730. The checks below expect the 2 at offset +1
        // and the old pattern value at +3, just past the change.
        stream.Seek(3 << 20, TSeekOrigin::soBeginning);
        stream.WriteBuffer(marks, 3);
        stream.SetPosition(0);
        stream.ReadBuffer(back.data(), static_cast<int64_t>(back.size()));
        EXPECT_EQ(back[(3 << 20) + 1], 2);
        EXPECT_EQ(back[(3 << 20) + 3], data[(3 << 20) + 3]);
    }
    EXPECT_TRUE(folder.Entries().empty());
}

TEST(TemporaryStream, ANamePlantedAheadOrDuringTheCreationIsPassedOver) {
    TScratchFolder folder;
    const fs::path victim = folder.Path() / "victim";
    // Planted between the check and the creation: the exclusive creation refuses it.
    // Made before the scope, whose shutdown still deletes files through it.
    TRacingFileSystem racing(victim);
    // Destruction runs backwards: the stream goes first, then the scope, then the racing file
    // system and the folder they work on.
    TPlatformScope scope;
    scope.Platform.Files.Pid = 0x0500;
    scope.Platform.Files.Under = &racing;
    // Planted before: the name check passes it over.
    fs::create_symlink(victim, folder.Path() / "VKT00000500.bin");
    {
        TTemporaryStream stream(FolderOf(folder));
        const std::vector<uint8_t> data = Pattern(5 << 20);
        stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        // Counting starts at the process id: 0500 is the link made above, 0501 is planted by the
        // racing file system during the creation, so 0502 is the first name left.
        EXPECT_EQ(U8(stream.GetFileName()), U8(FolderOf(folder)) + "VKT00000502.bin");
        EXPECT_EQ(racing.Planted, 1);
    }
    // The victim is never created by the test itself, so it could only exist if data had been
    // written through one of the links.
    EXPECT_FALSE(fs::exists(victim)) << "a planted link was followed";
}

TEST(TemporaryStream, AFullDiskRaisesAndLeavesNoFile) {
    TPlatformScope scope;
    // No space at all, so the write fails as soon as data has to go to the file. A small write
    // would stay in memory and not notice, hence the 5 MiB below.
    scope.Platform.Files.Failures.DiskSpace = 0;
    TScratchFolder folder;
    {
        TTemporaryStream stream(FolderOf(folder));
        const std::vector<uint8_t> data = Pattern(5 << 20);
        EXPECT_THROW(stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size())), EWriteError);
    }
    // Checked after the stream is gone, because its destructor must clean up even after a failed
    // write.
    EXPECT_TRUE(folder.Entries().empty());
}

TEST(TemporaryStream, UsesTheTemporaryFolderWithoutAPath) {
    TPlatformScope scope;
    TScratchFolder temporary;
    // Set before the stream is built, since the constructor without a path looks to the platform
    // for its folder.
    scope.Platform.TemporaryPath = FolderOf(temporary);
    TTemporaryStream stream;
    EXPECT_EQ(stream.GetPath(), FolderOf(temporary));
    const std::vector<uint8_t> data = Pattern(5 << 20);
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means the
    // name starts with the folder.
    EXPECT_EQ(U8(stream.GetFileName()).rfind(U8(FolderOf(temporary)), 0), 0u) << U8(stream.GetFileName());
    EXPECT_EQ(temporary.Entries().size(), 1u);
}
