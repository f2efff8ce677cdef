/*
 * Plays the host process for the library load tests. Publish writes the addresses of four
 * callbacks into shared memory named after the process id, where the library looks for them while
 * it loads, so it has to run before the load; Unpublish may follow directly afterwards. The
 * callbacks append what they receive to two lists that live as long as the process, and the Expect
 * functions parse and check those lists. Nothing clears the lists, so a caller notes the number of
 * records before an action and passes it on to check only what came later.
 */
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <oleauto.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace TestHost {

namespace {

// Copies instead of casting the pointer, because a field behind a text can be unaligned: a title
// of 2 bytes puts the text size at offset 18. The caller must have checked that the offset lies
// within the bytes.
template <typename T>
T Read(const std::vector<uint8_t>& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The size counts bytes, not characters: 34 bytes give 17 UTF-16 units.
std::u16string ReadText(const std::vector<uint8_t>& bytes, size_t offset, size_t size) {
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), bytes.data() + offset, size);
    return text;
}

std::u16string JoinedLog() {
    std::u16string log;
    for (const std::u16string& line : InstanceLogLines()) log += line + u"\r\n";
    return log;
}

// Copies the bytes, so the record need only stay valid for the duration of the call.
void StoreMessage(const void* record, uint32_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    StoredRecords().emplace_back(bytes, bytes + size);
}

#ifdef _WIN32
void AppendInstanceLog(const wchar_t* line) {
    // wchar_t has 16 bits on Windows, which is why the line can be read as char16_t.
    InstanceLogLines().emplace_back(reinterpret_cast<const char16_t*>(line));
}
// Returns a new BSTR that the receiver has to free; the length is passed explicitly rather than
// found by a terminator.
BSTR ReadInstanceLog() {
    const std::u16string log = JoinedLog();
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(log.data()), static_cast<UINT>(log.size()));
}
BSTR ReadMessageLog() { return SysAllocString(L""); }
// Kept open from Publish to Unpublish, since the named mapping exists only while something still
// refers to it.
HANDLE Mapping = nullptr;
#else
void AppendInstanceLog(const char16_t* line) { InstanceLogLines().emplace_back(line); }
char16_t* ReadInstanceLog() {
    const std::u16string log = JoinedLog();
    // One unit more than the text, for the terminator that the memcpy takes along from c_str. The
    // buffer passes to the receiver; nothing here frees it.
    auto* copy = static_cast<char16_t*>(std::malloc((log.size() + 1) * sizeof(char16_t)));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, log.c_str(), (log.size() + 1) * sizeof(char16_t));
    return copy;
}
char16_t* ReadMessageLog() { return nullptr; }
// POSIX names begin with a slash, and the backslash is an ordinary character in them. Process 1234
// gets "/Local\InstanceSharedProcs_1234".
std::string MappingName() { return "/Local\\InstanceSharedProcs_" + std::to_string(getpid()); }
#endif

} // namespace

bool ParseRecord(const std::vector<uint8_t>& bytes, TRecord& record) {
    // 32 bytes are the record with both texts empty: three 4-byte fields, two 4-byte sizes, the
    // 4-byte tag and the 8-byte module. A false result further down leaves the record partly
    // filled.
    if (bytes.size() < 32) return false;
    record.Kind = Read<int32_t>(bytes, 0);
    record.ProcessId = Read<uint32_t>(bytes, 4);
    record.ThreadId = Read<uint32_t>(bytes, 8);
    const uint32_t titleSize = Read<uint32_t>(bytes, 12);
    // Added in 64 bits, so that a huge title size cannot wrap around and pass. The 4 stands for
    // the text size, which is read next.
    if (16 + uint64_t{titleSize} + 4 > bytes.size()) return false;
    record.Title = ReadText(bytes, 16, titleSize);
    const uint32_t textSize = Read<uint32_t>(bytes, 16 + titleSize);
    // The sizes must match exactly, with no bytes left over: a title of 4 and a text of 6 bytes
    // require a record of 42.
    if (uint64_t{32} + titleSize + textSize != bytes.size()) return false;
    record.Text = ReadText(bytes, 20 + titleSize, textSize);
    record.Tag = Read<uint32_t>(bytes, 20 + titleSize + textSize);
    record.Module = Read<uint64_t>(bytes, 24 + titleSize + textSize);
    return true;
}

std::vector<std::vector<uint8_t>>& StoredRecords() {
    static std::vector<std::vector<uint8_t>> records;
    return records;
}

std::vector<std::u16string>& InstanceLogLines() {
    static std::vector<std::u16string> lines;
    return lines;
}

bool Publish() {
    // The library tells the entries apart by position alone, so this order is part of the
    // contract, as is the width of 64 bits for each.
    const uint64_t entries[4] = {
        reinterpret_cast<uint64_t>(&StoreMessage), reinterpret_cast<uint64_t>(&AppendInstanceLog),
        reinterpret_cast<uint64_t>(&ReadInstanceLog), reinterpret_cast<uint64_t>(&ReadMessageLog)};
#ifdef _WIN32
    const std::wstring name = L"Local\\InstanceSharedProcs_" + std::to_wstring(GetCurrentProcessId());
    Mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof entries, name.c_str());
    if (Mapping == nullptr) return false;
    void* view = MapViewOfFile(Mapping, FILE_MAP_WRITE, 0, 0, sizeof entries);
    if (view == nullptr) return false;
    std::memcpy(view, entries, sizeof entries);
    // Removes only this view; the open handle in Mapping keeps the contents available to the
    // library.
    UnmapViewOfFile(view);
    return true;
#else
    // O_TRUNC empties an object left behind under the same name, so the write below starts from
    // nothing.
    const int file = shm_open(MappingName().c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
    if (file < 0) return false;
    // Writing also gives the new object its size, 32 bytes for four entries. A partial write
    // counts as failure.
    const bool written = write(file, entries, sizeof entries) == static_cast<ssize_t>(sizeof entries);
    close(file);
    return written;
#endif
}

void Unpublish() {
#ifdef _WIN32
    if (Mapping != nullptr) CloseHandle(Mapping);
    // Resetting the handle makes a second call harmless.
    Mapping = nullptr;
#else
    shm_unlink(MappingName().c_str());
#endif
}

std::string ToUtf8(const std::u16string& text) {
    std::string result;
    // Works unit by unit, so a character outside the 16-bit range becomes two question marks.
    for (char16_t unit : text) result += unit < 0x80 ? static_cast<char>(unit) : '?';
    return result;
}

void ExpectFirstRecord(uint32_t processId, uint64_t module) {
    // A failing ASSERT returns from this function only, and the calling test goes on. The check
    // also protects the access to element 0 below.
    ASSERT_FALSE(InstanceLogLines().empty());
    EXPECT_EQ(InstanceLogLines()[0], u"Instance shared procs are obtained");
    ASSERT_FALSE(StoredRecords().empty());
    TRecord first;
    ASSERT_TRUE(ParseRecord(StoredRecords()[0], first));
    EXPECT_EQ(first.Kind, 7);
    EXPECT_EQ(first.Title, u"Instance info log");
    EXPECT_EQ(first.Text, u"Instance shared procs are obtained");
    EXPECT_EQ(first.ProcessId, processId);
    EXPECT_EQ(first.Tag, 0x1F1E352Cu);
    EXPECT_EQ(first.Module, module) << "a library names its module";
}

void ExpectOneReportSince(size_t storedBefore, const std::vector<std::u16string>& alsoContains) {
    int reports = 0;
    for (size_t i = storedBefore; i < StoredRecords().size(); ++i) {
        TRecord record;
        ASSERT_TRUE(ParseRecord(StoredRecords()[i], record));
        // Records of other kinds may arrive in between; they must parse but are not counted.
        if (record.Kind != 2) continue;
        ++reports;
        EXPECT_EQ(record.Title.rfind(u"Raising exception from thread ", 0), 0u) << ToUtf8(record.Title);
        EXPECT_EQ(record.Text.rfind(u"Exception ", 0), 0u);
        for (const char16_t* label :
             {u"CPU count: ", u"Large memory blocks: ", u"Process started: ", u"Module: \"", u"Format settings:",
              u"Loaded modules:", u"Instance log info:", u"System info:", u"Environment:"})
            EXPECT_NE(record.Text.find(label), std::u16string::npos) << ToUtf8(label);
        for (const std::u16string& text : alsoContains)
            EXPECT_NE(record.Text.find(text), std::u16string::npos) << ToUtf8(text);
        // The report reads the instance log back through the host.
        EXPECT_NE(record.Text.find(u"  Instance shared procs are obtained"), std::u16string::npos);
    }
    // Counting instead of stopping at the first report catches a raise reported twice as well as
    // one not reported at all.
    EXPECT_EQ(reports, 1) << "one raise, one report";
}

} // namespace TestHost
