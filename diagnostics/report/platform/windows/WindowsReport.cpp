// The process report's readers on Windows: system and process information,
// the address space, process times, the user's locale, a module snapshot,
// RtlGetVersion and the environment block.

#include <windows.h>

#include <tlhelp32.h>

#include <string>
#include <vector>

#include "diagnostics/report/ReportPlatform.h"
#include "foundation/filetools/VersionInfo.h"
#include "foundation/strings/WideText.h"

namespace Varno::Common::DebugTools::ReportPlatform {

namespace {

using Strings::Utf8FromWide;
using Strings::WideFromUtf8;

// Time stamps are FILETIME values: 100 ns since 1601-01-01 UTC.
FILETIME AsFileTime(TTimeStamp stamp) {
    // Splits the 64-bit count into its two halves: the stamp 0x0000000100000002 becomes low part 2
    // and high part 1. AsStamp is the inverse.
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(stamp) & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(stamp) >> 32);
    return time;
}

TTimeStamp AsStamp(const FILETIME& time) {
    // The high half is widened to 64 bits before the shift; shifting the 32-bit DWORD itself by 32
    // would be undefined.
    return static_cast<TTimeStamp>(static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
}

// The module this code is linked into.
HMODULE OwnModule() { return static_cast<HMODULE>(FileTools::CurrentModuleHandle()); }

std::wstring LongPath(const wchar_t* path) {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetLongPathNameW(path, buffer, MAX_PATH);
    // GetLongPathNameW returns 0 on failure and the needed size when the buffer is too small.
    // Either way the caller gets its own path back, so the result is at worst the short form.
    if (length == 0 || length >= MAX_PATH) return path;
    return std::wstring(buffer, length);
}

std::string LocaleText(const wchar_t* locale, LCTYPE item) {
    wchar_t buffer[128] = {};
    const int length = GetLocaleInfoEx(locale, item, buffer, 128);
    // The returned length counts the terminating null, so 1 means an empty value and 0 a failed
    // call; both give an empty string. A length of 3 yields two characters.
    return length > 1 ? Utf8FromWide(std::wstring_view(buffer, static_cast<std::size_t>(length - 1))) : std::string();
}

std::string LocaleNumber(const wchar_t* locale, LCTYPE item) {
    const std::string text = LocaleText(locale, item);
    // A numeric item that cannot be read is reported as "0", so its line in the report still shows
    // a number.
    return text.empty() ? "0" : text;
}

// The run-time's pattern letters: "tt" is its "AMPM".
std::string TimePattern(std::string format) {
    // Each search resumes behind the four letters just inserted: "h:mm tt" becomes "h:mm AMPM",
    // and a pattern without "tt" comes back unchanged.
    for (std::size_t at = format.find("tt"); at != std::string::npos; at = format.find("tt", at + 4))
        format.replace(at, 2, "AMPM");
    return format;
}

std::string Quoted(const char* label, const std::string& value) {
    return std::string(label).append(": \"").append(value).append("\"\r\n");
}

std::string Line(const char* label, const std::string& value) {
    return std::string(label).append(": ").append(value).append("\r\n");
}

// Writes the time in the user's own locale formats, with the short date and one space in front
// when withDate is set. A part that the system cannot format is left out, so the result may be
// empty.
std::string Formatted(const SYSTEMTIME& time, bool withDate) {
    wchar_t date[128] = {}, clock[128] = {};
    std::string text;
    if (withDate) {
        const int length =
            GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 128, nullptr);
        // As in LocaleText, the length includes the terminating null, which must not reach the
        // text.
        if (length > 1) text = Utf8FromWide(std::wstring_view(date, static_cast<std::size_t>(length - 1))) + " ";
    }
    const int length = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, nullptr, clock, 128);
    if (length > 1) text += Utf8FromWide(std::wstring_view(clock, static_cast<std::size_t>(length - 1)));
    return text;
}

using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOEXW*);

bool OsVersion(OSVERSIONINFOEXW& version) {
    version = OSVERSIONINFOEXW{};
    // Both version calls read this size to learn which structure they were given, so it has to be
    // set before either one runs.
    version.dwOSVersionInfoSize = sizeof version;
    // RtlGetVersion tells the truth where GetVersionExW answers for the manifest.
    if (const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll"); ntdll != nullptr) {
        const auto procedure =
            reinterpret_cast<TRtlGetVersion>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
        // RtlGetVersion returns an NTSTATUS, where 0 is success. If the export is missing or the
        // call fails, control falls through to GetVersionExW.
        if (procedure != nullptr && procedure(&version) == 0) return true;
    }
    // The cast works because OSVERSIONINFOEXW begins with the fields of OSVERSIONINFOW, and the
    // size set above announces the longer form.
    return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)) != 0;
}

} // namespace

uint32_t CpuCount() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

// Writes both masks together or neither: on failure it returns false and the caller's variables
// keep their values.
bool AffinityMasks(uint64_t& processMask, uint64_t& systemMask) {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return false;
    processMask = process;
    systemMask = system;
    return true;
}

// The process's private memory under the four labels, from a walk of its
// address space (HeapSummary is missing on some systems, Wine among them):
// each allocation (regions of one allocation base) of 1 MiB or more is a
// large block, each smaller one a medium block; reserved is the address
// space, occupied the committed part. The system heaps keep no small-block
// classes of their own (their front end lives inside their allocations), so
// the small blocks are empty.
TMemoryFigures MemoryFigures() {
    constexpr uint64_t kLarge = 1024 * 1024;
    TMemoryFigures figures;
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    // The walk stays between the lowest and highest address that applications can use, as the
    // system reports them.
    auto* address = static_cast<const uint8_t*>(system.lpMinimumApplicationAddress);
    const auto* last = static_cast<const uint8_t*>(system.lpMaximumApplicationAddress);
    const void* allocation = nullptr;
    uint64_t reserved = 0, committed = 0;
    // Books the allocation gathered so far and resets the sums. With no allocation open it does
    // nothing, which covers the first region and a walk that met no private memory.
    const auto close = [&] {
        if (allocation == nullptr) return;
        // The whole reserved size picks the class, not the committed part. An allocation of 2 MiB
        // with 64 KiB committed adds 2 MiB to LargeReserved, 64 KiB to LargeOccupied and 1 to
        // LargeCount. Exactly 1 MiB is already large.
        if (reserved >= kLarge) {
            figures.LargeReserved += reserved;
            figures.LargeOccupied += committed;
            ++figures.LargeCount;
        } else {
            figures.MediumReserved += reserved;
            figures.MediumOccupied += committed;
            ++figures.MediumCount;
        }
        allocation = nullptr;
        reserved = committed = 0;
    };
    MEMORY_BASIC_INFORMATION region{};
    // VirtualQuery describes one run of pages with equal attributes per call. A short answer ends
    // the walk, and the test for a size above 0 makes sure that each round moves forward.
    while (address < last && VirtualQuery(address, &region, sizeof region) == sizeof region && region.RegionSize > 0) {
        // Free space, mapped files and module images are passed over; just private memory that is
        // reserved or committed counts.
        if (region.State != MEM_FREE && region.Type == MEM_PRIVATE) {
            // One allocation can span several regions, for example a reserved range with a
            // committed start. They share the allocation base, so a new base marks the end of the
            // previous allocation.
            if (region.AllocationBase != allocation) {
                close();
                allocation = region.AllocationBase;
            }
            reserved += region.RegionSize;
            if (region.State == MEM_COMMIT) committed += region.RegionSize;
        }
        // The step starts from the region's base as reported, not from the queried address, so the
        // next query begins exactly at the following region.
        address = static_cast<const uint8_t*>(region.BaseAddress) + region.RegionSize;
    }
    // The loop closes an allocation when it meets the next one, so the last one has to be booked
    // here.
    close();
    return figures;
}

TTimeStamp ProcessStartTime() {
    FILETIME creation{}, exitTime{}, kernel{}, user{};
    // GetProcessTimes fills four times in one call, though creation alone is used. A failure gives
    // 0, which FormatDateTime turns into an empty text.
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exitTime, &kernel, &user)) return 0;
    return AsStamp(creation);
}

TTimeStamp CurrentTime() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return AsStamp(now);
}

std::string FormatDateTime(TTimeStamp stamp) {
    if (stamp == 0) return {};
    const FILETIME time = AsFileTime(stamp);
    SYSTEMTIME universal{}, local{};
    // The stamp is UTC; the null zone argument selects the system's current time zone for the
    // conversion to local time. If either step fails the text is empty.
    if (!FileTimeToSystemTime(&time, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return {};
    return Formatted(local, true);
}

std::string TimeZoneText() {
    TIME_ZONE_INFORMATION zone{};
    const DWORD state = GetTimeZoneInformation(&zone);
    if (state == TIME_ZONE_ID_INVALID) return {};
    // Windows counts the bias in minutes with UTC = local time + bias, and the state tells which
    // seasonal part to add. With Bias -60 and DaylightBias -60, daylight time gives -120, so
    // minutes is 120 and the clock shows two hours.
    LONG bias = zone.Bias;
    if (state == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
    if (state == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
    const LONG minutes = bias < 0 ? -bias : bias;
    SYSTEMTIME time{};
    // GetTimeFormatEx takes a whole SYSTEMTIME, so the offset is dressed as a time of day on a
    // valid date; the date itself is not printed.
    time.wYear = 2000;
    time.wMonth = 1;
    time.wDay = 1;
    time.wHour = static_cast<WORD>(minutes / 60 % 24);
    time.wMinute = static_cast<WORD>(minutes % 60);
    return Formatted(time, false);
}

std::string CommandLine() { return Utf8FromWide(GetCommandLineW()); }

std::string CurrentDirectory() {
    // Asked with no buffer, the call returns the size including the terminating null; the second
    // call returns the length without it.
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring folder(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, folder.data());
    // Another thread may switch to a longer directory between the two calls. The second then
    // returns a size that does not fit, and the result is empty rather than a partial path.
    if (length == 0 || length >= size) return {};
    folder.resize(length);
    return Utf8FromWide(folder);
}

std::string ModulePath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(OwnModule(), path, MAX_PATH);
    // A path that does not fit is cut and reported with the full buffer size, so a length of
    // MAX_PATH is treated like a failure.
    if (length == 0 || length >= MAX_PATH) return {};
    return Utf8FromWide(LongPath(path));
}

void* ModuleHandle() { return OwnModule(); }

TTimeStamp FileTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // An empty path, a missing file and an unreadable one all give 0, the same value that
    // FormatDateTime shows as empty.
    if (path.empty() || !GetFileAttributesExW(WideFromUtf8(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    return AsStamp(data.ftLastWriteTime);
}

std::string ModuleArchitecture() { return "(x64)"; }

std::string TargetPlatform() { return "Win64"; }

std::string FormatSettingsInfo() {
    const wchar_t* user = LOCALE_NAME_USER_DEFAULT;
    std::string text;
    text += Quoted("CurrencyString", LocaleText(user, LOCALE_SCURRENCY));
    text += Quoted("CurrencyFormat", LocaleNumber(user, LOCALE_ICURRENCY));
    text += Quoted("CurrencyDecimals", LocaleNumber(user, LOCALE_ICURRDIGITS));
    text += Quoted("DateSeparator", LocaleText(user, LOCALE_SDATE));
    text += Quoted("TimeSeparator", LocaleText(user, LOCALE_STIME));
    text += Quoted("ListSeparator", LocaleText(user, LOCALE_SLIST));
    text += Quoted("ShortDateFormat", LocaleText(user, LOCALE_SSHORTDATE));
    text += Quoted("LongDateFormat", LocaleText(user, LOCALE_SLONGDATE));
    text += Quoted("TimeAMString", LocaleText(user, LOCALE_S1159));
    text += Quoted("TimePMString", LocaleText(user, LOCALE_S2359));
    // The two time patterns go through TimePattern here, while OSFormatSettingsInfo prints them as
    // the system stores them, with "tt".
    text += Quoted("ShortTimeFormat", TimePattern(LocaleText(user, LOCALE_SSHORTTIME)));
    text += Quoted("LongTimeFormat", TimePattern(LocaleText(user, LOCALE_STIMEFORMAT)));
    text += Quoted("ThousandSeparator", LocaleText(user, LOCALE_STHOUSAND));
    text += Quoted("DecimalSeparator", LocaleText(user, LOCALE_SDECIMAL));
    // Two-digit years are never read back here: no sliding window.
    text += Quoted("TwoDigitYearCenturyWindow", "0");
    return text;
}

std::string OSFormatSettingsInfo() {
    const wchar_t* user = LOCALE_NAME_USER_DEFAULT;
    return Quoted("ShortDateFormat", LocaleText(user, LOCALE_SSHORTDATE)) +
           Quoted("LongDateFormat", LocaleText(user, LOCALE_SLONGDATE)) +
           Quoted("ShortTimeFormat", LocaleText(user, LOCALE_SSHORTTIME)) +
           Quoted("LongTimeFormat", LocaleText(user, LOCALE_STIMEFORMAT));
}

std::string SystemInfo() {
    OSVERSIONINFOEXW version{};
    // If no version can be read, the number lines below show 0 and the CSD line is empty, so the
    // set of lines stays the same.
    const bool known = OsVersion(version);
    const LCID locale = GetUserDefaultLCID();
    std::string text = "Platform: Windows IntelX64\r\n";
    text += Line("Win32Platform", std::to_string(known ? version.dwPlatformId : 0));
    text += Line("Win32MajorVersion", std::to_string(known ? version.dwMajorVersion : 0));
    text += Line("Win32MinorVersion", std::to_string(known ? version.dwMinorVersion : 0));
    text += Line("Win32BuildNumber", std::to_string(known ? version.dwBuildNumber : 0));
    text += Line("Win32CSDVersion", known ? Utf8FromWide(version.szCSDVersion) : std::string());
    text += Line("ServicePackMajor", std::to_string(known ? version.wServicePackMajor : 0));
    text += Line("ServicePackMinor", std::to_string(known ? version.wServicePackMinor : 0));
    text += Line("SysLocale.DefaultLCID", std::to_string(locale));
    // The language identifier is the low 16 bits of the locale: its low 10 bits are the primary
    // language, the upper 6 the sublanguage. Locale 1033 (0x0409) gives 9 and 1.
    text += Line("SysLocale.PriLangID", std::to_string(PRIMARYLANGID(LANGIDFROMLCID(locale))));
    text += Line("SysLocale.SubLangID", std::to_string(SUBLANGID(LANGIDFROMLCID(locale))));
    text += Line("DefaultSystemCodePage", std::to_string(GetACP()));
    text += Line("DefaultUnicodeCodePage", "1200"); // UTF-16 LE
    return text;
}

std::vector<TLoadedModule> LoadedModules() {
    std::vector<TLoadedModule> modules;
    HANDLE snapshot;
    do {
        // Process 0 means the calling process. The call can fail with ERROR_BAD_LENGTH while
        // modules are being loaded or unloaded, and then it is repeated; other errors end the loop
        // and give an empty list.
        snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    } while (snapshot == INVALID_HANDLE_VALUE && GetLastError() == ERROR_BAD_LENGTH);
    if (snapshot == INVALID_HANDLE_VALUE) return modules;
    MODULEENTRY32W entry{};
    // Module32FirstW fails unless the structure carries its own size.
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry)) {
        TLoadedModule module;
        module.Path = Utf8FromWide(LongPath(entry.szExePath));
        module.Base = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(entry.modBaseAddr));
        module.Size = entry.modBaseSize;
        module.Handle = entry.hModule;
        modules.push_back(std::move(module));
    }
    CloseHandle(snapshot);
    return modules;
}

std::vector<std::string> EnvironmentEntries() {
    std::vector<std::string> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return entries;
    // The block is a run of null-terminated strings closed by an empty one: "A=1", "B=2" and then
    // a lone null give two entries. The + 1 steps over each terminator.
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1)
        entries.push_back(Utf8FromWide(entry));
    // The block is a copy that belongs to the caller; the entries are already converted to strings
    // of their own, so it can go.
    FreeEnvironmentStringsW(block);
    return entries;
}

} // namespace Varno::Common::DebugTools::ReportPlatform
