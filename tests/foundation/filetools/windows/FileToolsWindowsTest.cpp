// The foundation's Win32 side, run under Wine or Windows: temporary folder
// and names, temporary streams, machine types, version resources, the file
// search and the strings' case mapping, against the real system. A plain
// program (there is no GoogleTest for mingw here): one line per check, then
// "OK" when every check passed; the exit code is the number of failures.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/DebugMessage.h"
#include "foundation/filetools/FileMachine.h"
#include "foundation/filetools/FileSearch.h"
#include "foundation/filetools/TemporaryFiles.h"
#include "foundation/filetools/TemporaryStream.h"
#include "foundation/filetools/VersionInfo.h"
#include "foundation/strings/CommonStrings.h"
#include "foundation/strings/Utf16.h"

using namespace Varno::Common;
using namespace Varno::Common::FileTools;
using Strings::CommonStrings;
using Strings::Utf16ToUtf8;

namespace {

int gFailures = 0;

void Check(const char* name, bool ok, const std::string& detail = std::string()) {
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", name, detail.empty() ? "" : ": ", detail.c_str());
    if (!ok) ++gFailures;
}

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
std::u16string U(const wchar_t* s) { return std::u16string(reinterpret_cast<const char16_t*>(s)); }

bool Exists(const std::u16string& path) { return GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES; }

std::u16string SystemModulePath(const wchar_t* name) {
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(name), buffer, MAX_PATH);
    return U(buffer);
}

std::u16string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%.4X", value);
    return std::u16string(text, text + 4);
}

void WriteBytes(const std::u16string& path, const std::vector<char>& bytes) {
    const HANDLE file = CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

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

void TemporaryNames() {
    const std::u16string temp = GetTemporaryFolder();
    Check("temporary folder ends with a delimiter and exists", !temp.empty() && temp.back() == u'\\' && Exists(temp),
          Utf16ToUtf8(temp));

    const std::u16string folder = temp + u"tessera-foundation-checks\\";
    const std::u16string counter = Hex4(GetCurrentProcessId() & 0x7FFF);
    // A planted file under the first name is passed over.
    CreateDirectoryW(W(folder), nullptr);
    const std::u16string planted = folder + u"VKT0000" + counter + u".TMP";
    WriteBytes(planted, {'x'});
    const std::u16string first = GetTemporaryFileName(folder, u"");
    const std::u16string expected = folder + u"VKT0000" + Hex4((GetCurrentProcessId() & 0x7FFF) + 1) + u".TMP";
    Check("the first name passes over a planted file", first == expected, Utf16ToUtf8(first));
    const std::u16string second = GetTemporaryFileName(folder, u"bin");
    Check("the second name counts on and takes the extension",
          second == folder + u"VKT0001" + counter + u".bin", Utf16ToUtf8(second));
    Check("the names exist as empty files", Exists(first) && Exists(second));

    {
        TTemporaryStream small(folder);
        std::vector<uint8_t> data(100, 7);
        small.WriteBuffer(data.data(), 100);
        Check("a temporary stream of 100 bytes makes no file", small.GetFileName().empty());
    }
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
        Check("a temporary stream of 5 MiB spills into a file and reads back", Exists(spilled) && back == data,
              Utf16ToUtf8(spilled));
    }
    Check("the temporary stream's file goes with the stream", !spilled.empty() && !Exists(spilled));

    Finalize();
    Check("shutdown deletes the handed-out names", !Exists(first) && !Exists(second));
    DeleteFileW(W(planted));
    RemoveDirectoryW(W(folder));
}

void MachinesAndVersions() {
    const std::u16string kernel32 = SystemModulePath(L"kernel32.dll");
    Check("kernel32.dll is an x64 file", GetFileMachine(kernel32) == 0x8664, Utf16ToUtf8(kernel32));
    Check("this program is an x64 file", GetFileMachine(SystemModulePath(nullptr)) == BuildMachine());

    TFileVersionNumbers numbers;
    const bool hasVersion = GetFileVersionNumbers(kernel32, numbers);
    const std::u16string text = GetFileVersionText(kernel32);
    Check("kernel32.dll has a version resource", hasVersion && numbers.Major > 0 && !text.empty(), Utf16ToUtf8(text));

    const std::u16string temp = GetTemporaryFolder();
    const std::u16string plain = temp + u"tessera-plain.txt";
    WriteBytes(plain, {'n', 'o'});
    Check("a text file has no version", !GetFileVersionNumbers(plain, numbers) && GetFileVersionText(plain).empty());
    Check("a text file has no machine", GetFileMachine(plain) == 0);
    std::vector<char> elf(64, 0);
    std::memcpy(elf.data(), "\x7F" "ELF\x02\x01\x01", 7);
    elf[18] = 62;
    WriteBytes(plain, elf);
    Check("ELF files are no modules on Windows", GetFileMachine(plain) == 0);
    DeleteFileW(W(plain));
    Check("the long name of the temporary folder", !GetLongFileName(temp).empty(), Utf16ToUtf8(GetLongFileName(temp)));
}

void Search() {
    std::vector<std::pair<int, std::u16string>> messages;
    const auto previous = DebugTools::SetDebugMessageSink(
        [&](int32_t kind, const std::u16string&, const std::u16string& text) { messages.emplace_back(kind, text); });

    std::u16string found;
    const bool loaded = SearchForFile(u"KERNEL32.DLL", found, true, u"", PlatformValidator(u"Checks"));
    Check("a loaded module is found ignoring case", loaded && !found.empty() && CommonStrings::CompareText(
              found, SystemModulePath(L"kernel32.dll"), true) == 0, Utf16ToUtf8(found));

    const std::u16string temp = GetTemporaryFolder();
    const std::u16string x86 = temp + u"tessera-x86";
    const std::u16string x64 = temp + u"tessera-x64";
    CreateDirectoryW(W(x86), nullptr);
    CreateDirectoryW(W(x64), nullptr);
    WriteBytes(x86 + u"\\libcheck.dll", PeFile(0x014C));
    WriteBytes(x64 + u"\\libcheck.dll", PeFile(0x8664));
    messages.clear();
    const bool extra = SearchForFile(u"libcheck.dll", found, false, u"\"" + x86 + u"\";" + x64, PlatformValidator(u"Checks"));
    Check("the 32-bit file is rejected and the search goes on", extra && found == x64 + u"\\libcheck.dll", Utf16ToUtf8(found));
    bool rejected = false, traced = false;
    for (const auto& [kind, text] : messages) {
        if (kind == 7 && text == x86 + u"\\libcheck.dll platform does not matches.") rejected = true;
        if (kind == 10 && text == u"FileName: \"libcheck.dll\", Found file: \"" + found + u"\", Result: 1") traced = true;
    }
    Check("the rejection and the trace are sent", rejected && traced);

    // A file in the current directory is never taken.
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    SetCurrentDirectoryW(W(x64));
    const bool planted = SearchForFile(u"libcheck.dll", found, false, u".;libcheck", nullptr);
    SetCurrentDirectoryW(cwd);
    Check("a planted file in the current directory is not taken", !planted && found.empty(), Utf16ToUtf8(found));

    DeleteFileW(W(x86 + u"\\libcheck.dll"));
    DeleteFileW(W(x64 + u"\\libcheck.dll"));
    RemoveDirectoryW(W(x86));
    RemoveDirectoryW(W(x64));
    DebugTools::SetDebugMessageSink(previous);
}

void CaseMapping() {
    Check("CharLowerW maps beyond ASCII", CommonStrings::LowerCaseChar(u'\u00C9') == u'\u00E9');
    const std::u16string text = u"l'\u00E9t\u00E9 est l\u00E0";
    const char16_t* hit = CommonStrings::SearchStringBuf(text.data(), static_cast<int64_t>(text.size()), u"\u00C9T\u00C9", false);
    Check("CompareStringW finds a match ignoring case", hit == text.data() + 2);
}

} // namespace

int wmain() {
    try {
        TemporaryNames();
        MachinesAndVersions();
        Search();
        CaseMapping();
    } catch (const std::exception& e) {
        Check("no exception", false, e.what());
    }
    if (gFailures == 0) std::printf("OK\n");
    return gFailures;
}
