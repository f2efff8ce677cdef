// File destinations over the Win32 file system: a file another program holds
// open, the old file's attributes, devices written directly and left-overs of
// ended processes, against the real system (Wine or Windows).

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/streams/FileSystem.h"
#include "foundation/streams/Stream.h"
#include "generator/Destination.h"

namespace fs = std::filesystem;
using QRCodeGenerator::TFileDestination;

namespace {

// Rewinds first, so the same handle can be read again after the file has changed. A single read
// takes at most 4096 bytes, enough for the short texts here, and a read that fails gives an empty
// string because read stays 0.
std::string ReadWhole(HANDLE file) {
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    std::string content(4096, '\0');
    DWORD read = 0;
    ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr);
    content.resize(read);
    return content;
}

// Shares reading and writing, so that it can open a file that another handle still has open in
// those modes. A failed open gives a text that no test expects, so the comparison shows it.
std::string ReadFileText(const fs::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(cannot open)";
    const std::string content = ReadWhole(file);
    CloseHandle(file);
    return content;
}

// Opens with no sharing and truncates, so no other handle may be open on path. The assertion
// leaves only this helper; the test that called it goes on.
void WriteFileText(const fs::path& path, const std::string& content) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

// One complete save: the bytes go to the stream that Open returns, and Commit finishes the
// destination. An exception from either step reaches the test.
void Save(const fs::path& target, const std::string& content) {
    TFileDestination destination(target);
    destination.Open().WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
    destination.Commit();
}

class FileDestinationWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test programs running side by side apart. A
        // folder left by an earlier process with the same id is emptied first.
        Folder = fs::temp_directory_path() / ("tessera-destination-" + std::to_string(GetCurrentProcessId()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override {
        // A read-only file can refuse to be deleted, so the attributes are reset before the folder
        // goes. The error code overload keeps a failed removal from throwing out of the teardown.
        for (const auto& entry : fs::directory_iterator(Folder))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }
    std::vector<std::wstring> Entries() const {
        std::vector<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(Folder)) names.push_back(entry.path().filename().wstring());
        // Directory order is unspecified; sorting lets the tests compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path Folder;
};

} // namespace

TEST_F(FileDestinationWindows, AFileHeldOpenWithReadAndWriteSharingIsWrittenInPlace) {
    const fs::path target = Folder / L"held.png";
    // 20 characters against the 8 of the new content, so a file written in place but not cut to
    // length would show its old tail.
    WriteFileText(target, "a longer old picture");
    // A viewer that lets others read and write, but not delete or rename.
    const HANDLE viewer = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
    EXPECT_NO_THROW(Save(target, "in place"));
    EXPECT_EQ(ReadWhole(viewer), "in place"); // the viewer's own file, now the new picture and nothing more
    CloseHandle(viewer);
    EXPECT_EQ(ReadFileText(target), "in place");
    // Nothing but the target may remain, so a temporary file left beside it fails here.
    EXPECT_EQ(Entries(), std::vector<std::wstring>{L"held.png"});
}

TEST_F(FileDestinationWindows, AFileHeldOpenWithoutWriteSharingIsRefusedAndKeptAsASharingViolation) {
    const fs::path target = Folder / L"locked.png";
    const std::string expected = "Cannot create file \"" + target.string() + "\". " +
                                 Varno::Common::Streams::SystemFileSystem().ErrorText(ERROR_SHARING_VIOLATION);
    // Holders that let others read only, or nothing at all.
    for (const DWORD share : {DWORD{FILE_SHARE_READ}, DWORD{0}}) {
        SCOPED_TRACE("share " + std::to_string(share));
        WriteFileText(target, "old");
        const HANDLE owner =
            CreateFileW(target.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(owner, INVALID_HANDLE_VALUE);
        // Caught by hand because the message is compared as well as the type; reaching the line
        // after Save is itself the failure.
        try {
            Save(target, "new");
            ADD_FAILURE() << "no failure";
        } catch (const Varno::Common::Streams::EFCreateError& error) {
            EXPECT_EQ(std::string(error.what()), expected); // the real cause, not "access denied"
        }
        // The owner has to go first: with share 0 ReadFileText could not open the file, nor could
        // the next round write it.
        CloseHandle(owner);
        EXPECT_EQ(ReadFileText(target), "old");
        EXPECT_EQ(Entries(), std::vector<std::wstring>{L"locked.png"});
    }
}

TEST_F(FileDestinationWindows, AReplacedFileKeepsItsAttributesAndAReadOnlyOneIsRefused) {
    const fs::path target = Folder / L"kept.png";
    WriteFileText(target, "old");
    const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), attributes));
    // Checked before the save, so that a file system which drops these attributes is not mistaken
    // for a save that lost them.
    ASSERT_EQ(GetFileAttributesW(target.c_str()) & attributes, attributes) << "the file system keeps no attributes";
    Save(target, "new");
    EXPECT_EQ(ReadFileText(target), "new");
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & attributes, attributes);

    const fs::path readOnly = Folder / L"read-only.png";
    WriteFileText(readOnly, "old");
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_THROW(Save(readOnly, "new"), Varno::Common::Streams::EFCreateError);
    EXPECT_EQ(ReadFileText(readOnly), "old");
    EXPECT_NE(GetFileAttributesW(readOnly.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(FileDestinationWindows, TheNullDeviceIsWrittenDirectly) {
    const fs::path previous = fs::current_path();
    // With the test's folder as current directory, an ordinary file created as NUL would appear in
    // Entries. The old directory is restored before the teardown, since Windows does not remove a
    // process's current directory.
    fs::current_path(Folder);
    EXPECT_NO_THROW(Save(L"NUL", std::string(10000, 'x')));
    fs::current_path(previous);
    EXPECT_TRUE(Entries().empty()); // no temporary file, no file called NUL
}

TEST_F(FileDestinationWindows, LeftOversOfEndedProcessesAreRemovedByALaterSave) {
    char own[16];
    std::snprintf(own, sizeof own, "%08X", static_cast<unsigned>(GetCurrentProcessId()));
    // 0xFFFFFFF0 names no process; this process's own files may be saves in flight.
    const std::wstring ended = L".x.png.~FFFFFFF000000001.tmp";
    // The name holds eight hexadecimal digits of the process id and eight more digits. With this
    // process's own id, the file counts as belonging to a living process.
    const std::wstring inFlight = L".x.png.~" + std::wstring(own, own + 8) + L"00000000.tmp";
    // Each with its record, as a save leaves them.
    const fs::path records = Folder / L".tessera-saving";
    ASSERT_TRUE(CreateDirectoryW(records.c_str(), nullptr));
    for (const std::wstring& name : {ended, inFlight}) {
        WriteFileText(Folder / name, "complete but never renamed");
        WriteFileText(records / name, "");
    }
    // Saving the same target name sets off the clean-up. The ended process loses both its file and
    // its record, while the living one keeps both.
    Save(Folder / L"x.png", "new");
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{L".tessera-saving", inFlight, L"x.png"}));
    EXPECT_FALSE(fs::exists(records / ended));
    EXPECT_TRUE(fs::exists(records / inFlight));
}
