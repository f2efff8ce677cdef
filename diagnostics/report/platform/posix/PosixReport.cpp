// The process report's readers on Linux (glibc): /proc, sysconf and
// sched_getaffinity, mallinfo2, dl_iterate_phdr and dladdr, the C library's
// locale (localeconv, nl_langinfo) and uname.

#include <dlfcn.h>
#include <langinfo.h>
#include <link.h>
#include <locale.h>
#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "diagnostics/report/ReportPlatform.h"

extern char** environ;

namespace Varno::Common::DebugTools::ReportPlatform {

namespace {

// Time stamps are microseconds since 1970-01-01 UTC.
constexpr int64_t kMicroseconds = 1000000;

// An address inside this module, for dladdr and the module list.
void ModuleAnchor() {}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (path.empty() || ::realpath(path.c_str(), resolved) == nullptr) return {};
    return resolved;
}

// Resolving a path walks the file system folder by folder; a loaded module's
// name names the same file for the life of the process, so each is resolved
// once. Never destroyed: a hook may still report while the process exits.
std::string CachedRealPath(const std::string& path) {
    struct TCache {
        std::mutex Lock;
        std::unordered_map<std::string, std::string> Paths;
    };
    static TCache* const cache = new TCache;
    std::lock_guard<std::mutex> guard(cache->Lock);
    auto [entry, inserted] = cache->Paths.try_emplace(path);
    if (inserted) entry->second = RealPath(path);
    return entry->second;
}

std::string ReadWholeFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return file ? content.str() : std::string();
}

std::string Text(const char* text) { return text != nullptr ? text : ""; }

int64_t PageSize() {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? size : 4096;
}

// The extent of a module's PT_LOAD segments, page-aligned as the loader maps them.
TLoadedModule DescribeModule(const dl_phdr_info& info) {
    uint64_t low = UINT64_MAX, high = 0;
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info.dlpi_phdr[i];
        if (header.p_type != PT_LOAD) continue;
        const uint64_t start = info.dlpi_addr + header.p_vaddr;
        if (start < low) low = start;
        if (start + header.p_memsz > high) high = start + header.p_memsz;
    }
    TLoadedModule module;
    if (low == UINT64_MAX) return module;
    const uint64_t page = static_cast<uint64_t>(PageSize());
    module.Base = low & ~(page - 1);
    module.Size = ((high + page - 1) & ~(page - 1)) - module.Base;
    module.Handle = reinterpret_cast<void*>(static_cast<uintptr_t>(module.Base));
    // The main program has an empty name; the vDSO has no file.
    const std::string name = Text(info.dlpi_name);
    if (name.empty()) {
        module.Path = CachedRealPath("/proc/self/exe");
    } else {
        module.Path = CachedRealPath(name);
        if (module.Path.empty()) module.Path = name;
    }
    return module;
}

std::vector<TLoadedModule> Modules() {
    std::vector<TLoadedModule> modules;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            try {
                static_cast<std::vector<TLoadedModule>*>(data)->push_back(DescribeModule(*info));
            } catch (...) {
                return 1;
            }
            return 0;
        },
        &modules);
    return modules;
}

bool LocalTime(int64_t microseconds, std::tm& local) {
    const auto seconds = static_cast<std::time_t>(microseconds / kMicroseconds);
    return ::localtime_r(&seconds, &local) != nullptr;
}

std::string FormatTime(const std::tm& time, const std::string& format) {
    char text[256];
    const std::size_t length = std::strftime(text, sizeof text, format.c_str(), &time);
    return std::string(text, length);
}

// The strftime conversions of a locale's formats in the run-time's pattern
// letters (d, m, y, h, n, s, ampm); letters outside a conversion are quoted.
std::string DelphiPattern(const std::string& format) {
    std::string result;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                result += std::string("\"") + c + "\"";
            else
                result += c;
            continue;
        }
        char conversion = format[++i];
        // Alternative forms (%Ey, %Od) and flags read as the plain conversion.
        while ((conversion == 'E' || conversion == 'O' || conversion == '-' || conversion == '_' || conversion == '0' ||
                conversion == '^' || conversion == '#') &&
               i + 1 < format.size())
            conversion = format[++i];
        switch (conversion) {
        case 'd': result += "dd"; break;
        case 'e': result += "d"; break;
        case 'm': result += "mm"; break;
        case 'y': result += "yy"; break;
        case 'Y': result += "yyyy"; break;
        case 'b':
        case 'h': result += "mmm"; break;
        case 'B': result += "mmmm"; break;
        case 'a': result += "ddd"; break;
        case 'A': result += "dddd"; break;
        case 'H':
        case 'I': result += "hh"; break;
        case 'k':
        case 'l': result += "h"; break;
        case 'M': result += "nn"; break;
        case 'S': result += "ss"; break;
        case 'p':
        case 'P': result += "ampm"; break;
        case 'D': result += "mm/dd/yy"; break;
        case 'F': result += "yyyy-mm-dd"; break;
        case 'T': result += "hh:nn:ss"; break;
        case 'R': result += "hh:nn"; break;
        case 'r': result += "hh:nn:ss ampm"; break;
        case 't': result += " "; break;
        case '%': result += "%"; break;
        default: break; // no counterpart (%Z, %j, ...)
        }
    }
    return result;
}

// The first literal character after the first conversion: "/" of "%m/%d/%y".
std::string Separator(const std::string& format) {
    bool seenConversion = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%') {
            seenConversion = true;
            ++i;
            continue;
        }
        if (seenConversion) return std::string(1, format[i]);
    }
    return {};
}

// The long time pattern without its seconds ("hh:nn:ss" -> "hh:nn").
std::string WithoutSeconds(const std::string& pattern, const std::string& separator) {
    std::string result = pattern;
    const std::size_t seconds = result.find("ss");
    if (seconds == std::string::npos) return result;
    std::size_t from = seconds;
    if (!separator.empty() && from >= separator.size() &&
        result.compare(from - separator.size(), separator.size(), separator) == 0)
        from -= separator.size();
    result.erase(from, seconds + 2 - from);
    return result;
}

std::string Quoted(const char* label, const std::string& value) {
    return std::string(label).append(": \"").append(value).append("\"\r\n");
}

// Code page numbers of the C library's character sets (the ones Windows names).
int CodePage(const std::string& codeset) {
    struct TCodePage {
        const char* Name;
        int Number;
    };
    static constexpr TCodePage kCodePages[] = {
        {"UTF-8", 65001},      {"ANSI_X3.4-1968", 20127}, {"ISO-8859-1", 28591},  {"ISO-8859-2", 28592},
        {"ISO-8859-5", 28595}, {"ISO-8859-7", 28597},     {"ISO-8859-15", 28605}, {"KOI8-R", 20866},
        {"CP1251", 1251},      {"CP1252", 1252},          {"EUC-JP", 20932},      {"GB2312", 936},
        {"BIG5", 950},         {"EUC-KR", 51949},
    };
    for (const TCodePage& page : kCodePages)
        if (codeset == page.Name) return page.Number;
    return 0;
}

// "a.b.c-..." of uname's release.
void KernelVersion(const std::string& release, long numbers[3]) {
    const char* p = release.c_str();
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        numbers[i] = std::strtol(p, &end, 10);
        if (end == p || *end != '.') break;
        p = end + 1;
    }
}

std::string QuotedArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

uint32_t CpuCount() {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<uint32_t>(count) : 0;
}

bool AffinityMasks(uint64_t& processMask, uint64_t& systemMask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return false;
    processMask = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set)) processMask |= uint64_t{1} << cpu;
    // The system's mask: every online processor ("0-3,6" in sysfs).
    systemMask = 0;
    const std::string online = ReadWholeFile("/sys/devices/system/cpu/online");
    const char* p = online.c_str();
    while (*p >= '0' && *p <= '9') {
        char* end = nullptr;
        const long first = std::strtol(p, &end, 10);
        long last = first;
        if (*end == '-') {
            p = end + 1;
            last = std::strtol(p, &end, 10);
        }
        for (long cpu = first; cpu <= last && cpu < 64; ++cpu) systemMask |= uint64_t{1} << cpu;
        p = *end == ',' ? end + 1 : end;
    }
    if (systemMask == 0) {
        const uint32_t count = CpuCount();
        systemMask = count >= 64 ? UINT64_MAX : (uint64_t{1} << count) - 1;
    }
    return true;
}

// glibc's figures under the four labels: the large blocks are the chunks
// malloc maps on their own (hblkhd bytes in hblks mappings, all in use);
// the medium blocks are the arenas' heaps (arena bytes less the fast bins,
// uordblks in use) with the count of their free chunks (ordblks), since
// glibc keeps no count of chunks in use; the small blocks are the fast
// bins (fsmblks bytes, free by definition).
// Under a sanitizer the allocator is the sanitizer's own, and glibc's
// arenas that mallinfo2 walks are not kept up: there are no figures then.
TMemoryFigures MemoryFigures() {
    TMemoryFigures figures;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return figures;
#endif
    const struct mallinfo2 info = ::mallinfo2();
    figures.LargeReserved = info.hblkhd;
    figures.LargeOccupied = info.hblkhd;
    figures.LargeCount = info.hblks;
    figures.MediumReserved = info.arena > info.fsmblks ? info.arena - info.fsmblks : 0;
    figures.MediumOccupied = info.uordblks;
    figures.MediumCount = info.ordblks;
    figures.SmallReserved = info.fsmblks;
    figures.SmallOccupied = 0;
    return figures;
}

TTimeStamp ProcessStartTime() {
    // Field 22 of /proc/self/stat: clock ticks from boot; "btime" of /proc/stat: the boot in seconds.
    const std::string stat = ReadWholeFile("/proc/self/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22 && (fields >> field); ++index) {}
    if (!fields) return 0;
    const unsigned long long ticks = std::strtoull(field.c_str(), nullptr, 10);
    const std::string system = ReadWholeFile("/proc/stat");
    const std::size_t boot = system.find("\nbtime ");
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (boot == std::string::npos || ticksPerSecond <= 0) return 0;
    const long long bootSeconds = std::strtoll(system.c_str() + boot + 7, nullptr, 10);
    if (bootSeconds <= 0) return 0;
    return static_cast<TTimeStamp>(bootSeconds) * kMicroseconds +
           static_cast<TTimeStamp>(ticks) * kMicroseconds / ticksPerSecond;
}

TTimeStamp CurrentTime() {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
    return static_cast<TTimeStamp>(now.tv_sec) * kMicroseconds + now.tv_nsec / 1000;
}

std::string FormatDateTime(TTimeStamp stamp) {
    std::tm local{};
    if (stamp == 0 || !LocalTime(stamp, local)) return {};
    return FormatTime(local, Text(::nl_langinfo(D_FMT)).append(" ").append(Text(::nl_langinfo(T_FMT))));
}

std::string TimeZoneText() {
    std::tm local{};
    if (!LocalTime(CurrentTime(), local)) return {};
    // The bias counts from local time to UTC; only its magnitude is written.
    const long minutes = std::labs(local.tm_gmtoff) / 60;
    std::tm bias{};
    bias.tm_hour = static_cast<int>(minutes / 60);
    bias.tm_min = static_cast<int>(minutes % 60);
    return FormatTime(bias, Text(::nl_langinfo(T_FMT)));
}

std::string CommandLine() {
    const std::string arguments = ReadWholeFile("/proc/self/cmdline");
    std::string line;
    std::size_t start = 0;
    while (start < arguments.size()) {
        std::size_t end = arguments.find('\0', start);
        if (end == std::string::npos) end = arguments.size();
        if (!line.empty()) line += ' ';
        line += QuotedArgument(arguments.substr(start, end - start));
        start = end + 1;
    }
    return line;
}

std::string CurrentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string ModulePath() {
    const uint64_t anchor = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&ModuleAnchor));
    for (const TLoadedModule& module : Modules())
        if (anchor >= module.Base && anchor - module.Base < module.Size) return module.Path;
    return {};
}

void* ModuleHandle() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) == 0) return nullptr;
    return info.dli_fbase;
}

TTimeStamp FileTime(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return 0;
    return static_cast<TTimeStamp>(info.st_mtim.tv_sec) * kMicroseconds + info.st_mtim.tv_nsec / 1000;
}

std::string ModuleArchitecture() {
#if defined(__x86_64__)
    return "(x64)";
#elif defined(__aarch64__)
    return "(arm64)";
#elif defined(__i386__)
    return "(x86)";
#elif defined(__arm__)
    return "(arm)";
#else
    utsname name{};
    return ::uname(&name) == 0 ? std::string("(") + name.machine + ")" : std::string("()");
#endif
}

std::string TargetPlatform() { return sizeof(void*) == 8 ? "Linux64" : "Linux32"; }

std::string FormatSettingsInfo() {
    // The process's C-library locale, which the host may have set.
    const lconv* numbers = ::localeconv();
    const std::string dateFormat = Text(::nl_langinfo(D_FMT));
    const std::string timeFormat = Text(::nl_langinfo(T_FMT));
    const std::string timeSeparator = Separator(timeFormat);
    const std::string longTime = DelphiPattern(timeFormat);
    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"; the C locale leaves both unset (CHAR_MAX).
    const bool before = numbers->p_cs_precedes != 0;
    const bool spaced = numbers->p_sep_by_space != CHAR_MAX && numbers->p_sep_by_space != 0;
    const int currencyFormat = before ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
    const int currencyDecimals = numbers->frac_digits == CHAR_MAX ? 0 : numbers->frac_digits;
    std::string text;
    text += Quoted("CurrencyString", Text(numbers->currency_symbol));
    text += Quoted("CurrencyFormat", std::to_string(currencyFormat));
    text += Quoted("CurrencyDecimals", std::to_string(currencyDecimals));
    text += Quoted("DateSeparator", Separator(dateFormat));
    text += Quoted("TimeSeparator", timeSeparator);
    text += Quoted("ListSeparator", ""); // the C library has no list separator
    text += Quoted("ShortDateFormat", DelphiPattern(dateFormat));
    text += Quoted("LongDateFormat", ""); // nor a long date format
    text += Quoted("TimeAMString", Text(::nl_langinfo(AM_STR)));
    text += Quoted("TimePMString", Text(::nl_langinfo(PM_STR)));
    text += Quoted("ShortTimeFormat", WithoutSeconds(longTime, timeSeparator));
    text += Quoted("LongTimeFormat", longTime);
    text += Quoted("ThousandSeparator", Text(numbers->thousands_sep));
    text += Quoted("DecimalSeparator", Text(numbers->decimal_point));
    // Two-digit years are never read back here: no sliding window.
    text += Quoted("TwoDigitYearCenturyWindow", "0");
    return text;
}

namespace {

// The user's locale from the environment (LANG, LC_*), in the system's own
// strftime notation; the C library has no long date or short time format.
// Loading a locale reads its files: once per process.
std::string ReadOSFormatSettings() {
    std::string shortDate, longTime;
    if (const locale_t user = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr)); user != nullptr) {
        shortDate = Text(::nl_langinfo_l(D_FMT, user));
        longTime = Text(::nl_langinfo_l(T_FMT, user));
        ::freelocale(user);
    }
    return Quoted("ShortDateFormat", shortDate) + Quoted("LongDateFormat", "") + Quoted("ShortTimeFormat", "") +
           Quoted("LongTimeFormat", longTime);
}

} // namespace

std::string OSFormatSettingsInfo() {
    static const std::string* const settings = new std::string(ReadOSFormatSettings());
    return *settings;
}

std::string SystemInfo() {
    // The Win32 fields carry what uname has of their meaning: the kernel's
    // release as major, minor and build, its version text as the CSD version.
    // Linux has no platform id, service packs or locale ids: 0.
    utsname name{};
    const bool known = ::uname(&name) == 0;
    long kernel[3] = {0, 0, 0};
    if (known) KernelVersion(name.release, kernel);
#if defined(__x86_64__)
    const char* architecture = "IntelX64";
#elif defined(__i386__)
    const char* architecture = "IntelX86";
#elif defined(__aarch64__)
    const char* architecture = "ARM64";
#else
    const char* architecture = "ARM32";
#endif
    std::string text;
    text.append("Platform: Linux ").append(architecture).append("\r\n");
    text += "Win32Platform: 0\r\n";
    text.append("Win32MajorVersion: ").append(std::to_string(kernel[0])).append("\r\n");
    text.append("Win32MinorVersion: ").append(std::to_string(kernel[1])).append("\r\n");
    text.append("Win32BuildNumber: ").append(std::to_string(kernel[2])).append("\r\n");
    text.append("Win32CSDVersion: ").append((known ? std::string(name.version) : std::string())).append("\r\n");
    text += "ServicePackMajor: 0\r\n";
    text += "ServicePackMinor: 0\r\n";
    text += "SysLocale.DefaultLCID: 0\r\n";
    text += "SysLocale.PriLangID: 0\r\n";
    text += "SysLocale.SubLangID: 0\r\n";
    text.append("DefaultSystemCodePage: ")
        .append(std::to_string(CodePage(Text(::nl_langinfo(CODESET)))))
        .append("\r\n");
    text += "DefaultUnicodeCodePage: 1200\r\n"; // UTF-16 LE, the component's own text
    return text;
}

std::vector<TLoadedModule> LoadedModules() { return Modules(); }

std::vector<std::string> EnvironmentEntries() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

} // namespace Varno::Common::DebugTools::ReportPlatform
