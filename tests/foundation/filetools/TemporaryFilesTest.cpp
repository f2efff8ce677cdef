/*
 * Checks how temporary file names are formed and reserved, how the temporary folder is probed, and
 * when the files are deleted. The module keeps its list of names and the folder path between
 * calls, so most tests hold a TPlatformScope, which finalizes the module before and after and
 * stages the process id that names derive from. Scratch folders take the place of the system's
 * folder except in the test of the real one. Names already taken are either planted on disk or
 * simulated by the staged file system.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "FileToolsTestSupport.h"
#include "foundation/core/Exception.h"
#include "foundation/filetools/TemporaryFiles.h"
#include "ExpectThrow.h"

using namespace TesseraTest;
using Varno::Common::EOSError;
using Varno::Common::Exception;
using Varno::Common::FileTools::Finalize;
using Varno::Common::FileTools::GetTemporaryFileName;
using Varno::Common::FileTools::GetTemporaryFolder;

namespace fs = std::filesystem;

TEST(TemporaryFileName, NamesFollowTheProcessIdAndTheCount) {
    TPlatformScope scope;
    scope.Platform.Files.Pid = 0x12345;
    TScratchFolder folder;

    const std::u16string first = GetTemporaryFileName(FolderOf(folder), u"");
    // The low four digits start from the process id AND 0x7FFF, here 0x2345; the high four are the
    // number of names handed out before. An empty extension becomes TMP, and a leading dot is
    // optional, as the next two names show.
    EXPECT_EQ(U8(first), U8(FolderOf(folder)) + "VKT00002345.TMP");
    // The count of handed-out names leads, the counter follows.
    const std::u16string second = GetTemporaryFileName(FolderOf(folder), u"bin");
    EXPECT_EQ(U8(second), U8(FolderOf(folder)) + "VKT00012345.bin");
    const std::u16string third = GetTemporaryFileName(FolderOf(folder), u".dat");
    EXPECT_EQ(U8(third), U8(FolderOf(folder)) + "VKT00022345.dat");

    for (const std::u16string& name : {first, second, third}) {
        struct stat info {};
        // lstat does not follow links, so the entry itself must be a regular file. It already
        // exists, with no content, because handing out a name also reserves it.
        ASSERT_EQ(::lstat(U8(name).c_str(), &info), 0) << U8(name);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_size, 0);
        // Others sharing the folder cannot read what goes in.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

TEST(TemporaryFileName, UpperCaseHexadecimalAndFolderWithoutDelimiter) {
    TPlatformScope scope;
    scope.Platform.Files.Pid = 0xBEEF; // AND 0x7FFF = 0x3EEF
    TScratchFolder folder;
    // This path has no trailing delimiter, so the expected name shows that one is put in.
    const std::u16string name = GetTemporaryFileName(U16(folder.Path()), u"x");
    EXPECT_EQ(U8(name), folder.Path().string() + "/VKT00003EEF.x");
}

TEST(TemporaryFileName, ExistingNamesArePassedOver) {
    TPlatformScope scope;
    scope.Platform.Files.Pid = 0x0100;
    TScratchFolder folder;
    const fs::path base = folder.Path();
    // A file, a folder and a dangling link planted under the names that come first.
    std::ofstream(base / "VKT00000100.TMP") << "planted";
    fs::create_directory(base / "VKT00000101.TMP");
    // Left missing on purpose: a creation that followed the link would bring this file into being,
    // which the check below would notice.
    const fs::path target = base / "link-target";
    fs::create_symlink(target, base / "VKT00000102.TMP");

    const std::u16string name = GetTemporaryFileName(FolderOf(folder), u"");
    // Counters 0100 to 0102 are taken, so 0103 is used. The leading count stays 0000, since
    // passing over a name hands nothing out.
    EXPECT_EQ(U8(name), (base / "VKT00000103.TMP").string());
    EXPECT_FALSE(fs::exists(target)) << "a planted link was followed";
    std::ifstream planted(base / "VKT00000100.TMP");
    std::string content;
    planted >> content;
    EXPECT_EQ(content, "planted");
}

TEST(TemporaryFileName, AFailedExclusiveCreateTriesTheNextCounter) {
    TPlatformScope scope;
    scope.Platform.Files.Pid = 0x0200;
    // Someone else creates each of the first three names between the check and the creation.
    scope.Platform.Files.Failures.ExistingNames = 3;
    TScratchFolder folder;
    const std::u16string name = GetTemporaryFileName(FolderOf(folder), u"");
    // Three refusals use up 0200, 0201 and 0202. Nothing was planted on disk, so only the result
    // of the exclusive creation can have moved the counter on.
    EXPECT_EQ(U8(name), U8(FolderOf(folder)) + "VKT00000203.TMP");
}

TEST(TemporaryFileName, RunningOutOfCountersRaises) {
    TPlatformScope scope;
    scope.Platform.Files.Pid = 0x7FF0;
    // Far more refusals than there are counters, so no attempt succeeds. The message names FFFE:
    // the search from 7FF0 gives up within the four low digits and does not carry into the count.
    scope.Platform.Files.Failures.ExistingNames = 1 << 30;
    TScratchFolder folder;
    ASSERT_TRUE(TesseraTest::Throws<Exception>([&] { GetTemporaryFileName(FolderOf(folder), u""); },
                                               "Cannot assign temporary file name \"" + U8(FolderOf(folder)) +
                                                   "VKT0000FFFE.TMP\"."));
    EXPECT_TRUE(folder.Entries().empty());
}

TEST(TemporaryFileName, UnusableFoldersFallBackToTheTemporaryFolder) {
    TPlatformScope scope;
    scope.Platform.Files.Pid = 0x0300;
    TScratchFolder temporary;
    TScratchFolder work;
    // Makes the fallback folder one the test can inspect, in place of the system's own.
    scope.Platform.TemporaryPath = FolderOf(temporary);

    // A folder that names a file cannot hold the name.
    const fs::path file = work.Path() / "plain-file";
    std::ofstream(file) << "x";
    EXPECT_EQ(U8(GetTemporaryFileName(U16(file) + u"/", u"")), U8(FolderOf(temporary)) + "VKT00000300.TMP");
    // An empty folder name falls back as well. The leading count is now 0001: it runs on across
    // calls whatever folder they name, and reaches 0002 in the nested folder below.
    EXPECT_EQ(U8(GetTemporaryFileName(u"", u"")), U8(FolderOf(temporary)) + "VKT00010300.TMP");

    // A missing folder is created with its parents.
    const fs::path nested = work.Path() / "a" / "b";
    EXPECT_EQ(U8(GetTemporaryFileName(U16(nested), u"")), (nested / "VKT00020300.TMP").string());
}

TEST(TemporaryFileName, FinalizeDeletesEveryHandedOutFile) {
    TPlatformScope scope;
    TScratchFolder folder;
    // A set, so two equal names would show up as a size below 5.
    std::set<std::u16string> names;
    for (int i = 0; i < 5; ++i) names.insert(GetTemporaryFileName(FolderOf(folder), u"tmp"));
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(folder.Entries().size(), 5u);

    Finalize();
    EXPECT_TRUE(folder.Entries().empty());
    Finalize(); // a second shutdown has nothing left to do
    EXPECT_TRUE(folder.Entries().empty());

    // After a shutdown the list starts again.
    scope.Platform.Files.Pid = 0x0400;
    EXPECT_EQ(U8(GetTemporaryFileName(FolderOf(folder), u"")), U8(FolderOf(folder)) + "VKT00000400.TMP");
}

TEST(TemporaryFolder, ProbesOnceAndCachesThePath) {
    TPlatformScope scope;
    scope.Platform.Files.Pid = 0x00ABCDEF;
    TScratchFolder temporary;
    // Neither folder exists yet; the first call has to create both before it can probe.
    const std::u16string missing = U16(temporary.Path() / "sub" / "dir") + u"/";
    scope.Platform.TemporaryPath = missing;

    EXPECT_EQ(GetTemporaryFolder(), missing);
    EXPECT_TRUE(fs::is_directory(temporary.Path() / "sub" / "dir"));
    // The probe creates one file exclusively and removes it again. Its name carries the whole
    // process id in eight digits, without the mask used for temporary file names.
    ASSERT_EQ(scope.Platform.Files.CreatedFiles.size(), 1u);
    EXPECT_EQ(U8(scope.Platform.Files.CreatedFiles[0]), U8(missing) + "00ABCDEF$$$.$$$");
    EXPECT_EQ(scope.Platform.Files.RemovedFiles, scope.Platform.Files.CreatedFiles);
    EXPECT_TRUE(fs::is_empty(temporary.Path() / "sub" / "dir"));

    // Answered from the stored path: the record of created files does not grow.
    EXPECT_EQ(GetTemporaryFolder(), missing);
    EXPECT_EQ(scope.Platform.Files.CreatedFiles.size(), 1u) << "probed again";
}

TEST(TemporaryFolder, AProbeNameTakenByAnotherUserIsPassedOver) {
    TPlatformScope scope;
    scope.Platform.Files.Pid = 0x00ABCDEF;
    TScratchFolder temporary;
    scope.Platform.TemporaryPath = FolderOf(temporary);
    // Planted under the first names the probe tries: a file, a folder, a link to nowhere.
    std::ofstream(temporary.Path() / "00ABCDEF$$$.$$$") << "planted";
    fs::create_directory(temporary.Path() / "00ABCDF0$$$.$$$");
    fs::create_symlink(temporary.Path() / "nowhere", temporary.Path() / "00ABCDF1$$$.$$$");

    EXPECT_EQ(GetTemporaryFolder(), FolderOf(temporary));
    // Only creations that succeed are recorded, so the three refused names do not appear. Counting
    // up from 00ABCDEF gives 00ABCDF0, 00ABCDF1 and then the free 00ABCDF2.
    ASSERT_EQ(scope.Platform.Files.CreatedFiles.size(), 1u);
    EXPECT_EQ(U8(scope.Platform.Files.CreatedFiles[0]), U8(FolderOf(temporary)) + "00ABCDF2$$$.$$$");
    // Only the probe's own file may be removed; deleting a name that was merely found taken would
    // destroy someone else's file.
    EXPECT_EQ(scope.Platform.Files.RemovedFiles, scope.Platform.Files.CreatedFiles);
    std::ifstream planted(temporary.Path() / "00ABCDEF$$$.$$$");
    std::string content;
    planted >> content;
    EXPECT_EQ(content, "planted");
    EXPECT_FALSE(fs::exists(temporary.Path() / "nowhere"));
    // The planted file, folder and link are all that is left.
    EXPECT_EQ(temporary.Entries().size(), 3u);
}

TEST(TemporaryFolder, EveryProbeNameTakenRaises) {
    TPlatformScope scope;
    TScratchFolder temporary;
    scope.Platform.TemporaryPath = FolderOf(temporary);
    scope.Platform.Files.Failures.ExistingNames = 1 << 30;
    ASSERT_TRUE(TesseraTest::Throws<EOSError>(
        [&] { GetTemporaryFolder(); },
        [&](const EOSError& e) {
            EXPECT_EQ(std::string(e.what()), "Temporary folder \"" + U8(FolderOf(temporary)) + "\" is unaccessible.");
            EXPECT_EQ(e.ErrorCode(), 17u); // EEXIST
        }));
    // The staged file system counts this number down by one for each refused creation, so the
    // difference is the number of attempts.
    EXPECT_EQ(scope.Platform.Files.Failures.ExistingNames, (1 << 30) - 0x10000); // 65,536 names tried
}

TEST(TemporaryFolder, AnUnwritableFolderRaisesOnTheFirstCallOnly) {
    TPlatformScope scope;
    TScratchFolder temporary;
    scope.Platform.TemporaryPath = FolderOf(temporary);
    // The folder refuses every new file.
    scope.Platform.Files.Failures.OpenError = 13; // EACCES
    ASSERT_TRUE(TesseraTest::Throws<EOSError>(
        [&] { GetTemporaryFolder(); },
        [&](const EOSError& e) {
            EXPECT_EQ(std::string(e.what()), "Temporary folder \"" + U8(FolderOf(temporary)) + "\" is unaccessible.");
            EXPECT_EQ(e.ErrorCode(), 13u);
        }));
    // The path is kept although its probe failed, so later calls return it without raising.
    EXPECT_EQ(GetTemporaryFolder(), FolderOf(temporary));
}

TEST(TemporaryFolder, ARealProbeInTheSystemFolder) {
    TPlatformScope scope;
    const std::u16string folder = GetTemporaryFolder();
    ASSERT_FALSE(folder.empty());
    // Callers append a file name directly, so the delimiter has to be there.
    EXPECT_EQ(folder.back(), u'/');
    EXPECT_TRUE(fs::is_directory(U8(folder)));
}

TEST(TemporaryFileName, ProcessExitDeletesTheHandedOutNames) {
    // No staged platform here. This clears names left by earlier code, so the child starts with an
    // empty list.
    Finalize();
    TScratchFolder folder;
    const std::u16string where = FolderOf(folder);
    // The child hands out a name and ends without any shutdown call: the
    // module's static state deletes the file as the process exits.
    EXPECT_EXIT(
        {
            const std::u16string name = GetTemporaryFileName(where, u"");
            std::exit(std::filesystem::exists(U8(name)) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Exit code 0 showed that the file existed in the child. std::exit does not destroy local
    // objects, so the child's scratch folder object cannot have removed it, and an empty folder
    // means the static state did.
    EXPECT_TRUE(folder.Entries().empty());
}
