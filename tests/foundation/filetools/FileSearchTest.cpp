/*
 * Checks in which folders a file search looks, in what order, and which candidates it takes. Most
 * tests run on a staged platform, where executable, environment and loaded modules are set by
 * hand; the search walks those places, a validator may turn a candidate down and send it on, and
 * the outcome is traced as a debug message. The tests then compare the path found, the paths
 * probed and the captured messages, where kind 10 is the search trace and kind 7 a rejection. The
 * last two tests use the real system instead.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "FileToolsTestSupport.h"
#include "foundation/filetools/FileMachine.h"
#include "foundation/filetools/FileSearch.h"

using namespace TesseraTest;
using Varno::Common::FileTools::BuildMachine;
using Varno::Common::FileTools::GetLongFileName;
using Varno::Common::FileTools::PlatformValidator;
using Varno::Common::FileTools::SearchForFile;

namespace fs = std::filesystem;

namespace {

// A minimal PE file for machine.
void WriteLibrary(const fs::path& path, uint16_t machine) {
    fs::create_directories(path.parent_path());
    // The headers end at 0x80 + 248 = 376; 16 bytes are added because they must end before the
    // file does.
    std::vector<char> file(0x80 + 248 + 16, 0);
    file[0] = 'M';
    file[1] = 'Z';
    file[60] = static_cast<char>(0x80);
    std::memcpy(file.data() + 0x80, "PE\0\0", 4);
    file[0x84] = static_cast<char>(machine & 0xFF);
    file[0x85] = static_cast<char>(machine >> 8);
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
}

// Gives a machine that differs from this build's, whatever that is: x64 for an x86 build, x86 for
// the others.
uint16_t OtherMachine() { return BuildMachine() == 0x014C ? 0x8664 : 0x014C; }

std::string Trace(const std::string& fileName, const std::string& found, int result) {
    return "FileName: \"" + fileName + "\", Found file: \"" + found + "\", Result: " + std::to_string(result);
}

// A staged process: an executable in bin/, no library, no loaded modules,
// PATH and VARNO_UNUPDATED_MODULE as the test sets them.
class FileSearch : public ::testing::Test {
protected:
    void SetUp() override {
        Platform().Executable = U16(Root() / "bin" / "app");
        Platform().IsLibrary = false;
        Platform().LoadedModules = std::vector<std::u16string>();
        Platform().Environment[u"PATH"] = std::nullopt;
        Platform().Environment[u"VARNO_UNUPDATED_MODULE"] = std::nullopt;
        // Stays empty, so the executable's folder is searched but never supplies the file.
        fs::create_directories(Root() / "bin");
    }
    TStagedPlatform& Platform() { return FScope.Platform; }
    const fs::path& Root() const { return FFolder.Path(); }
    std::u16string In(const char* folder) const { return U16(Root() / folder); }
    std::string Candidate(const char* folder, const char* name) const { return (Root() / folder / name).string(); }

    TPlatformScope FScope;
    TScratchFolder FFolder;
    TDebugMessageCapture FMessages;
};

} // namespace

TEST_F(FileSearch, FindsAFileThroughPathAndTracesIt) {
    // Folder a is never created and must be passed over without a rejection message.
    Platform().Environment[u"PATH"] = In("a") + u":" + In("b");
    WriteLibrary(Root() / "b" / "libx.so", BuildMachine());
    // A leftover value shows that the search overwrites found rather than keeping it.
    std::u16string found = u"stale";
    EXPECT_TRUE(SearchForFile(u"libx.so", found, true, u"", PlatformValidator(u"Test")));
    EXPECT_EQ(U8(found), Candidate("b", "libx.so"));

    const std::vector<TDebugMessage> traces = FMessages.OfKind(10);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(U8(traces[0].Title), "SearchForFile");
    EXPECT_EQ(U8(traces[0].Text), Trace("libx.so", Candidate("b", "libx.so"), 1));
    EXPECT_TRUE(FMessages.OfKind(7).empty());
}

TEST_F(FileSearch, AFileOfAnotherPlatformIsRejectedAndTheSearchGoesOn) {
    // The wrong machine comes first, so the right file is reached only if the search goes on after
    // a rejection.
    Platform().Environment[u"PATH"] = In("x86") + u":" + In("x64");
    WriteLibrary(Root() / "x86" / "libwebp.dll", OtherMachine());
    WriteLibrary(Root() / "x64" / "libwebp.dll", BuildMachine());
    std::u16string found;
    EXPECT_TRUE(SearchForFile(u"libwebp.dll", found, false, u"", PlatformValidator(u"InitLIBWEBP")));
    EXPECT_EQ(U8(found), Candidate("x64", "libwebp.dll"));

    const std::vector<TDebugMessage> rejections = FMessages.OfKind(7);
    ASSERT_EQ(rejections.size(), 1u);
    EXPECT_EQ(U8(rejections[0].Title), "InitLIBWEBP");
    EXPECT_EQ(U8(rejections[0].Text), Candidate("x86", "libwebp.dll") + " platform does not matches.");
}

TEST_F(FileSearch, NothingFoundIsTracedWithAnEmptyResult) {
    Platform().Environment[u"PATH"] = In("a");
    // The only candidate exists but is rejected, so this covers both a failed search and the
    // clearing of the stale result.
    WriteLibrary(Root() / "a" / "libwebp.dll", OtherMachine());
    std::u16string found = u"stale";
    EXPECT_FALSE(SearchForFile(u"libwebp.dll", found, false, u"", PlatformValidator(u"InitLIBWEBP")));
    EXPECT_TRUE(found.empty());
    const std::vector<TDebugMessage> traces = FMessages.OfKind(10);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(U8(traces[0].Text), Trace("libwebp.dll", "", 0));
}

TEST_F(FileSearch, APlantedFileInTheCurrentDirectoryIsNotTaken) {
    const fs::path cwd = Root() / "cwd";
    WriteLibrary(cwd / "libx.so", BuildMachine());
    WriteLibrary(cwd / "sub" / "libx.so", BuildMachine());
    // The current directory belongs to the whole process, so it is put back right after the
    // search, before any check.
    const fs::path previous = fs::current_path();
    fs::current_path(cwd);
    // Every way to name the current directory: ".", an empty entry, a
    // relative folder, and a relative VARNO_UNUPDATED_MODULE.
    Platform().Environment[u"PATH"] = u".::sub";
    Platform().Environment[u"VARNO_UNUPDATED_MODULE"] = u"sub/libx.so";
    std::u16string found;
    const bool result = SearchForFile(u"libx.so", found, false, u".:sub", PlatformValidator(u"Test"));
    fs::current_path(previous);
    EXPECT_FALSE(result) << U8(found);
    EXPECT_TRUE(found.empty());
    // Not finding the file is not enough: a relative candidate must not even be probed, so each
    // path tried has to start at the root.
    for (const std::u16string& probed : Platform().Probed) EXPECT_EQ(probed.front(), u'/') << U8(probed);
}

TEST_F(FileSearch, LooksInItsFoldersInOrder) {
    Platform().IsLibrary = true;
    Platform().Module = U16(Root() / "lib" / "libtessera.so");
    // Names a module file, not a folder; the search uses the folder it lies in, old.
    Platform().Environment[u"VARNO_UNUPDATED_MODULE"] = U16(Root() / "old" / "libtessera.so");
    // The quotes around p1 and the slash after p2 must be dropped: the expected paths hold neither
    // quotes nor a double slash.
    Platform().Environment[u"PATH"] = u"\"" + In("p1") + u"\":" + In("p2") + u"/";
    std::u16string found;
    // No file exists yet, so the search has to try every folder and Probed shows the full order.
    EXPECT_FALSE(SearchForFile(u"f.so", found, false, In("e1") + u":" + In("e2")));
    std::vector<std::string> probed;
    for (const std::u16string& p : Platform().Probed) probed.push_back(U8(p));
    const std::vector<std::string> expected = {
        Candidate("bin", "f.so"), Candidate("lib", "f.so"), Candidate("old", "f.so"), Candidate("p1", "f.so"),
        Candidate("p2", "f.so"),  Candidate("e1", "f.so"),  Candidate("e2", "f.so")};
    EXPECT_EQ(probed, expected);

    // The first folder that holds the file wins.
    WriteLibrary(Root() / "e2" / "f.so", BuildMachine());
    // Created after the one in e2 yet found first, since the order of the folders decides.
    WriteLibrary(Root() / "old" / "f.so", BuildMachine());
    EXPECT_TRUE(SearchForFile(u"f.so", found, false, In("e1") + u":" + In("e2")));
    EXPECT_EQ(U8(found), Candidate("old", "f.so"));
}

// An unset variable must not be taken as an empty folder name, which would give "/f.so"; only the
// executable's folder is probed.
TEST_F(FileSearch, WithoutTheVariableTheRootIsNotSearched) {
    std::u16string found;
    EXPECT_FALSE(SearchForFile(u"f.so", found, false, u""));
    std::vector<std::string> probed;
    for (const std::u16string& p : Platform().Probed) probed.push_back(U8(p));
    EXPECT_EQ(probed, std::vector<std::string>{Candidate("bin", "f.so")});
}

TEST_F(FileSearch, LoadedModulesMatchByNameIgnoringCase) {
    const fs::path loaded = Root() / "mods" / "LIBX.SO";
    WriteLibrary(loaded, BuildMachine());
    fs::create_symlink(loaded, Root() / "mods" / "link.so");
    // PATH is unset and no folders are passed, so only this list can lead to the file. The second
    // entry goes through ".." to check that the result is resolved.
    Platform().LoadedModules = std::vector<std::u16string>{U16(Root() / "mods" / "other.so"),
                                                           U16(Root() / "mods" / ".." / "mods" / "LIBX.SO")};
    std::u16string found;
    EXPECT_TRUE(SearchForFile(u"libx.so", found, true, u"", PlatformValidator(u"Test")));
    EXPECT_EQ(U8(found), loaded.string()); // the long form of the module's path

    // Switched off, the loaded modules are not looked at.
    EXPECT_FALSE(SearchForFile(u"libx.so", found, false, u""));
    EXPECT_TRUE(found.empty());
}

// Runs on the real platform and needs a system whose C library is loaded under this name.
TEST(FileSearchOnThisSystem, FindsALibraryLoadedInTheProcess) {
    TDebugMessageCapture messages;
    std::u16string found;
    ASSERT_TRUE(SearchForFile(u"libc.so.6", found, true, u"", PlatformValidator(u"Test")));
    EXPECT_TRUE(fs::is_regular_file(U8(found))) << U8(found);
    EXPECT_EQ(found, GetLongFileName(found));
    EXPECT_TRUE(messages.OfKind(7).empty());
}

TEST(LongFileName, ResolvesLinksAndDotsAndIsEmptyOnFailure) {
    TScratchFolder folder;
    const fs::path file = folder.Path() / "real" / "file.txt";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    fs::create_directory_symlink(folder.Path() / "real", folder.Path() / "alias");
    // The canonical form is the reference because the scratch folder's own path may contain links.
    const fs::path canonical = fs::canonical(file);
    EXPECT_EQ(U8(GetLongFileName(U16(folder.Path() / "alias" / "." / "file.txt"))), canonical.string());
    EXPECT_EQ(U8(GetLongFileName(U16(folder.Path() / "real" / ".." / "real" / "file.txt"))), canonical.string());
    EXPECT_TRUE(GetLongFileName(U16(folder.Path() / "missing")).empty());
    EXPECT_TRUE(GetLongFileName(u"").empty());
}
