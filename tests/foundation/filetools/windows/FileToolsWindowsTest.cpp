// The foundation's Win32 side, run under Wine or Windows: temporary folder
// and names, temporary streams, machine types, version resources, the file
// search and the strings' case mapping, against the real system.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DebugMessageCapture.h"
#include "foundation/filetools/FileMachine.h"
#include "foundation/filetools/FileSearch.h"
#include "foundation/filetools/TemporaryFiles.h"
#include "foundation/filetools/TemporaryStream.h"
#include "foundation/filetools/VersionInfo.h"
#include "foundation/commonstrings/CommonStrings.h"
#include "foundation/strings/Utf16.h"

using namespace Varno::Common;
using namespace Varno::Common::FileTools;
using Strings::CommonStrings;
using Strings::Utf16ToUtf8;

namespace {

// The cast relies on wchar_t being 16 bits wide, as it is on Windows. The pointer belongs to s:
// with a temporary string it is valid only until the end of the full expression, which is enough
// for a direct API call.
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
std::u16string U(const wchar_t* s) { return std::u16string(reinterpret_cast<const char16_t*>(s)); }

// True for files and folders alike.
bool Exists(const std::u16string& path) { return GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES; }

// The module must already be loaded in this process. A null name gives the path of the running
// program.
std::u16string SystemModulePath(const wchar_t* name) {
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(name), buffer, MAX_PATH);
    return U(buffer);
}

// Pads to four digits, so 0x1F becomes "001F". Only the first four characters are kept, so value
// must not exceed 0xFFFF; the callers here reach at most 0x7FFF + 1 = 0x8000.
std::u16string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%.4X", value);
    return std::u16string(text, text + 4);
}

// CREATE_ALWAYS replaces an existing file, so a path can be reused for new content. The handle is
// opened without sharing and must be closed before anyone else can read or delete the file.
void WriteBytes(const std::u16string& path, const std::vector<char>& bytes) {
    const HANDLE file = CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Builds the smallest image these tests need: "MZ" at the start, the offset of the PE header
// (0x80) at byte 60, the signature there and the machine right behind it, low byte first. For
// 0x8664, byte 0x84 is 0x64 and byte 0x85 is 0x86. Everything else stays zero.
std::vector<char> PeFile(uint16_t machine) {
    std::vector<char> file(0x80 + 248 + 16, 0);
    file[0] = 'M';
    file[1] = 'Z';
    file[60] = static_cast<char>(0x80);
    std::memcpy(file.data() + 0x80, "PE\0\0", 4);
    file[0x84] = static_cast<char>(machine & 0xFF);
    file[0x85] = static_cast<char>(machine >> 8);
    return file;
}

TEST(FileToolsWindows, TemporaryFolderEndsWithADelimiterAndExists) {
    const std::u16string temp = GetTemporaryFolder();
    // An assertion that ends the test, because back() on an empty string is undefined.
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), u'\\') << Utf16ToUtf8(temp);
    EXPECT_TRUE(Exists(temp)) << Utf16ToUtf8(temp);
}

// The names count on from the process id's counter; shutdown (Finalize)
// deletes every name handed out. This is the only case that calls Finalize.
TEST(FileToolsWindows, TemporaryNamesPassOverAPlantedFileAndGoAtShutdown) {
    const std::u16string folder = GetTemporaryFolder() + u"tessera-foundation-checks\\";
    // The low 15 bits of the process id form the last four digits of the name. With id 0x1234 the
    // planted file is VKT00001234.TMP, the first name becomes VKT00001235.TMP and the second
    // VKT00011234.bin.
    const std::u16string counter = Hex4(GetCurrentProcessId() & 0x7FFF);
    // The result is ignored: the call merely fails if the folder is left over from an earlier run.
    CreateDirectoryW(W(folder), nullptr);
    const std::u16string planted = folder + u"VKT0000" + counter + u".TMP";
    WriteBytes(planted, {'x'});

    const std::u16string first = GetTemporaryFileName(folder, u"");
    const std::u16string expected = folder + u"VKT0000" + Hex4((GetCurrentProcessId() & 0x7FFF) + 1) + u".TMP";
    EXPECT_EQ(Utf16ToUtf8(first), Utf16ToUtf8(expected)) << "the first name passes over a planted file";
    const std::u16string second = GetTemporaryFileName(folder, u"bin");
    EXPECT_EQ(Utf16ToUtf8(second), Utf16ToUtf8(folder + u"VKT0001" + counter + u".bin"))
        << "the second name counts on and takes the extension";
    EXPECT_TRUE(Exists(first) && Exists(second)) << "the names exist as empty files";

    {
        TTemporaryStream small(folder);
        std::vector<uint8_t> data(100, 7);
        small.WriteBuffer(data.data(), 100);
        EXPECT_TRUE(small.GetFileName().empty()) << "a temporary stream of 100 bytes makes no file";
    }
    // Declared outside the block so that the file can be looked up again after the stream has been
    // destroyed.
    std::u16string spilled;
    {
        TTemporaryStream large(folder);
        std::vector<uint8_t> data(5 << 20);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
        large.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        spilled = large.GetFileName();
        std::vector<uint8_t> back(data.size());
        large.SetPosition(0);
        large.ReadBuffer(back.data(), static_cast<int64_t>(back.size()));
        EXPECT_TRUE(Exists(spilled)) << "a temporary stream of 5 MiB spills into a file: " << Utf16ToUtf8(spilled);
        EXPECT_TRUE(back == data) << "and reads back";
    }
    EXPECT_FALSE(spilled.empty());
    EXPECT_FALSE(Exists(spilled)) << "the temporary stream's file goes with the stream";

    Finalize();
    EXPECT_FALSE(Exists(first)) << "shutdown deletes the handed-out names";
    EXPECT_FALSE(Exists(second)) << "shutdown deletes the handed-out names";
    // The planted file was not handed out, so Finalize leaves it alone. It has to go before the
    // folder, as RemoveDirectoryW removes only empty folders.
    DeleteFileW(W(planted));
    RemoveDirectoryW(W(folder));
}

TEST(FileToolsWindows, MachinesOfModulesAndOtherFiles) {
    const std::u16string kernel32 = SystemModulePath(L"kernel32.dll");
    EXPECT_EQ(GetFileMachine(kernel32), 0x8664) << "kernel32.dll is an x64 file: " << Utf16ToUtf8(kernel32);
    EXPECT_EQ(GetFileMachine(SystemModulePath(nullptr)), BuildMachine()) << "this program is an x64 file";

    const std::u16string plain = GetTemporaryFolder() + u"tessera-plain.txt";
    WriteBytes(plain, {'n', 'o'});
    EXPECT_EQ(GetFileMachine(plain), 0) << "a text file has no machine";
    std::vector<char> elf(64, 0);
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, the E of ELF would become part of \x7F.
    std::memcpy(elf.data(),
                "\x7F"
                "ELF\x02\x01\x01",
                7);
    // Marks the ELF header as x86-64, so a reader that understood ELF would report a machine here
    // instead of 0.
    elf[18] = 62;
    WriteBytes(plain, elf);
    EXPECT_EQ(GetFileMachine(plain), 0) << "ELF files are no modules on Windows";
    DeleteFileW(W(plain));
}

TEST(FileToolsWindows, VersionResourcesAndLongNames) {
    const std::u16string kernel32 = SystemModulePath(L"kernel32.dll");
    TFileVersionNumbers numbers;
    const bool hasVersion = GetFileVersionNumbers(kernel32, numbers);
    const std::u16string text = GetFileVersionText(kernel32);
    EXPECT_TRUE(hasVersion) << "kernel32.dll has a version resource";
    EXPECT_GT(numbers.Major, 0);
    EXPECT_FALSE(text.empty());

    const std::u16string temp = GetTemporaryFolder();
    const std::u16string plain = temp + u"tessera-plain.txt";
    // The same file name is used by the machine test, so each of the two deletes it when done.
    WriteBytes(plain, {'n', 'o'});
    EXPECT_FALSE(GetFileVersionNumbers(plain, numbers)) << "a text file has no version";
    EXPECT_TRUE(GetFileVersionText(plain).empty()) << "a text file has no version";
    DeleteFileW(W(plain));
    EXPECT_FALSE(GetLongFileName(temp).empty()) << "the long name of the temporary folder";
}

// The search with its debug messages captured.
class FileSearchWindows : public ::testing::Test {
protected:
    // A fixture member, so each test starts with a fresh capture that is in place before its body
    // runs.
    TesseraTest::TDebugMessageCapture Messages;
};

TEST_F(FileSearchWindows, ALoadedModuleIsFoundIgnoringCase) {
    std::u16string found;
    EXPECT_TRUE(SearchForFile(u"KERNEL32.DLL", found, true, u"", PlatformValidator(u"Checks")));
    EXPECT_FALSE(found.empty());
    // Compared ignoring case, since the name was asked for in capitals and the system may spell
    // the path differently.
    EXPECT_EQ(CommonStrings::CompareText(found, SystemModulePath(L"kernel32.dll"), true), 0) << Utf16ToUtf8(found);
}

TEST_F(FileSearchWindows, The32BitFileIsRejectedAndTheSearchGoesOnButNeverTakesTheCurrentDirectory) {
    const std::u16string temp = GetTemporaryFolder();
    const std::u16string x86 = temp + u"tessera-x86";
    const std::u16string x64 = temp + u"tessera-x64";
    CreateDirectoryW(W(x86), nullptr);
    CreateDirectoryW(W(x64), nullptr);
    // 0x014C is the 32-bit x86 machine and 0x8664 is x64. Both files have the same name, so only
    // the machine can decide between them.
    WriteBytes(x86 + u"\\libcheck.dll", PeFile(0x014C));
    WriteBytes(x64 + u"\\libcheck.dll", PeFile(0x8664));

    std::u16string found;
    // The extra folders are separated by semicolons, and the first is quoted to show that quotes
    // are accepted. The x86 folder comes first, so its file must be met and turned down before the
    // x64 one is reached.
    const bool extra =
        SearchForFile(u"libcheck.dll", found, false, u"\"" + x86 + u"\";" + x64, PlatformValidator(u"Checks"));
    EXPECT_TRUE(extra);
    EXPECT_EQ(Utf16ToUtf8(found), Utf16ToUtf8(x64 + u"\\libcheck.dll"));
    bool rejected = false, traced = false;
    // Looks through all captured messages instead of expecting fixed positions, so other messages
    // in between do no harm.
    for (const auto& [kind, title, text] : Messages.Messages()) {
        if (kind == 7 && text == x86 + u"\\libcheck.dll platform does not matches.") rejected = true;
        if (kind == 10 && text == u"FileName: \"libcheck.dll\", Found file: \"" + found + u"\", Result: 1")
            traced = true;
    }
    EXPECT_TRUE(rejected) << "the rejection is sent";
    EXPECT_TRUE(traced) << "the trace is sent";

    // A file in the current directory is never taken.
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    SetCurrentDirectoryW(W(x64));
    // The current directory now holds a fitting x64 file, and no validator is passed, so nothing
    // but the rule about relative folders can keep the file from being found.
    const bool planted = SearchForFile(u"libcheck.dll", found, false, u".;libcheck", nullptr);
    // Restored before the checks; Windows also refuses to remove a folder that is a process's
    // current directory.
    SetCurrentDirectoryW(cwd);
    EXPECT_FALSE(planted) << "a planted file in the current directory is not taken";
    // found still held the x64 path from the search above, so this also shows that a failed search
    // clears it.
    EXPECT_TRUE(found.empty()) << Utf16ToUtf8(found);

    DeleteFileW(W(x86 + u"\\libcheck.dll"));
    DeleteFileW(W(x64 + u"\\libcheck.dll"));
    RemoveDirectoryW(W(x86));
    RemoveDirectoryW(W(x64));
}

TEST(CaseMappingWindows, CharLowerWAndCompareStringWGoBeyondAscii) {
    EXPECT_EQ(CommonStrings::LowerCaseChar(u'\u00C9'), u'\u00E9') << "CharLowerW maps beyond ASCII";
    const std::u16string text = u"l'\u00E9t\u00E9 est l\u00E0";
    // The capitals match the accented word behind "l'", which begins at index 2. The hit is a
    // pointer into text, not a copy.
    const char16_t* hit =
        CommonStrings::SearchStringBuf(text.data(), static_cast<int64_t>(text.size()), u"\u00C9T\u00C9", false);
    EXPECT_EQ(hit, text.data() + 2) << "CompareStringW finds a match ignoring case";
}

} // namespace
