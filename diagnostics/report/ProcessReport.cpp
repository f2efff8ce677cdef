/*
 * Assembles a text description of the process at the moment of a failure, collected as a list of
 * lines and joined with CRLF at the end. BuildProcessReport takes one reference to the shared
 * state and passes its raw pointer to the helpers, which compute without caching when it is null.
 * StateGate guards only the pointer to that state; the caches inside have locks of their own, so
 * starting or stopping does not wait for a version lookup in progress. Environment entries pass
 * through the masking helpers before they reach the text.
 */
#include "diagnostics/report/ProcessReport.h"

#include <cctype>
#include <initializer_list>
#include <string_view>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "diagnostics/channel/DebugChannel.h"
#include "diagnostics/report/UrlPasswords.h"
#include "diagnostics/report/ReportPlatform.h"
#include "foundation/core/Exception.h"
#include "foundation/filetools/VersionInfo.h"
#include "foundation/commonstrings/CommonStrings.h"
#include "foundation/strings/Utf16.h"

namespace Varno::Common::DebugTools {

namespace {

using Strings::CommonStrings;
using Strings::Utf16ToUtf8;
using Strings::Utf8ToUtf16Lenient;

// The state of StartProcessReport. A report holds its own reference, so a
// StopProcessReport on another thread never frees what a report still uses.
struct TReportState {
    // Guards StartTime. It is separate from VersionLock, so a slow version lookup does not hold up
    // a thread that needs only the start time.
    std::mutex ProcessInfoLock;
    ReportPlatform::TTimeStamp StartTime = 0;
    std::mutex VersionLock;
    // Full version texts by module path, guarded by VersionLock; the short form is cut from them
    // on each request.
    std::map<std::string, std::string> Versions;
};

// Never destroyed: reports may run during the process's exit.
std::mutex& StateGate() {
    static auto* const gate = new std::mutex;
    return *gate;
}
// Callers hold StateGate while they use the returned reference, since another thread may replace
// the slot.
std::shared_ptr<TReportState>& StateSlot() {
    static auto* const slot = new std::shared_ptr<TReportState>;
    return *slot;
}

// The copy is made under the gate, so the count is raised before another thread can drop the
// slot's reference.
std::shared_ptr<TReportState> CurrentState() {
    const std::lock_guard<std::mutex> guard(StateGate());
    return StateSlot();
}

// Joins parts; "literal" + std::string trips a false -Wrestrict of g++ 12.
std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text.append(part);
    return text;
}

std::string Hex16(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
    return text;
}

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

std::string Size(uint64_t bytes) { return Utf8(CommonStrings::FormatSize(bytes)); }

// With bit 63 set, as in 0x8000000000000001, the top bit becomes the literal "1" and the rest,
// here 1, is converted as a non-negative number.
std::string Binary(uint64_t mask) {
    if (mask <= static_cast<uint64_t>(INT64_MAX))
        return Utf8(CommonStrings::IntToBinary(static_cast<int64_t>(mask), 0));
    // All 64 bits: more than the signed routine takes.
    return Cat(
        {"1", Utf8(CommonStrings::IntToBinary(static_cast<int64_t>(mask & static_cast<uint64_t>(INT64_MAX)), 63))});
}

// The build type is read from the file at path even when the version came from the module handle.
// Without a version the text starts with "()", which ShortVersion turns into an empty string.
std::string ComputeVersionInfo(const std::string& path, void* module) {
    const std::u16string widePath = Utf8ToUtf16Lenient(path);
    std::u16string version = FileTools::GetModuleRealVersionInfo(module);
    if (version.empty()) version = FileTools::GetFileVersionText(widePath);
    const std::u16string buildType = FileTools::GetFileBuildType(widePath);
    if (buildType.empty()) return Cat({"(", Utf8(version), ")"});
    return Cat({"(", Utf8(version), "), ", Utf8(buildType)});
}

std::string ShortVersion(const std::string& full) {
    const std::size_t comma = full.find(',');
    if (comma != std::string::npos) {
        const std::size_t open = full.find('(');
        const std::size_t first = open == std::string::npos ? 0 : open + 1;
        // The test keeps the unsigned length comma - first - 1 from wrapping below zero.
        return comma > first ? full.substr(first, comma - first - 1) : std::string();
    }
    return full.size() >= 2 ? full.substr(1, full.size() - 2) : std::string();
}

ReportPlatform::TTimeStamp GetProcessStartTime(TReportState* state) {
    if (state == nullptr) return ReportPlatform::ProcessStartTime();
    {
        const std::lock_guard<std::mutex> guard(state->ProcessInfoLock);
        if (state->StartTime != 0) return state->StartTime;
    }
    // Read outside the lock; a failure (0) is tried again next time.
    const ReportPlatform::TTimeStamp start = ReportPlatform::ProcessStartTime();
    const std::lock_guard<std::mutex> guard(state->ProcessInfoLock);
    state->StartTime = start;
    return start;
}

std::string VersionInfo(TReportState* state, const std::string& path, void* module, bool full) {
    std::string value;
    if (state == nullptr) {
        value = ComputeVersionInfo(path, module);
    } else {
        // The lock stays held while a missing text is computed, so other reports wait instead of
        // repeating the work. If the computation throws, nothing is inserted and the next call
        // tries again. On a hit the module argument plays no part.
        const std::lock_guard<std::mutex> guard(state->VersionLock);
        auto found = state->Versions.find(path);
        if (found == state->Versions.end())
            found = state->Versions.emplace(path, ComputeVersionInfo(path, module)).first;
        value = found->second;
    }
    return full ? value : ShortVersion(value);
}

std::string LoadedModulesInfo(TReportState* state) {
    std::string text;
    for (const ReportPlatform::TLoadedModule& module : ReportPlatform::LoadedModules())
        text += Cat({"\"", module.Path, "\" at ", Hex16(module.Base), ":[", std::to_string(module.Size), "] ",
                     VersionInfo(state, module.Path, module.Handle, true), "\r\n"});
    return text;
}

// No state item is registered in this component.
std::string StateItemsInfo() { return {}; }

std::string Upper(std::string text) {
    // The cast is needed because toupper is undefined for negative values other than EOF, and
    // bytes of UTF-8 text can be negative where char is signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A name that looks like it holds a secret; its value is kept out of the report.
bool SecretName(const std::string& name) {
    static const char* const kMarks[] = {"PASS", "SECRET", "TOKEN", "KEY", "CREDENTIAL", "AUTH", "COOKIE"};
    // The marks are searched as substrings, so "Api_Token" matches and so does "MONKEY", through
    // KEY: a harmless value may be hidden too.
    const std::string upper = Upper(name);
    for (const char* mark : kMarks)
        if (upper.find(mark) != std::string::npos) return true;
    return false;
}

std::string EnvironmentInfo() {
    std::string text;
    for (const std::string& entry : ReportPlatform::EnvironmentEntries()) {
        // Windows keeps the current directory of each drive in entries such as "=C:=C:\Work"; they
        // are left out.
        if (entry.empty() || entry[0] == '=') continue;
        const std::size_t equals = entry.find('=');
        // A matching name hides the whole value: "API_TOKEN=abc" becomes "API_TOKEN=********".
        // Other entries, also those without '=', are only searched for URL passwords.
        if (equals != std::string::npos && SecretName(entry.substr(0, equals)))
            text.append(entry, 0, equals + 1).append("********\r\n");
        else
            text.append(MaskUrlPasswords(entry)).append("\r\n");
    }
    return text;
}

// Has its own handler so that a failing instance log empties just its section; otherwise the catch
// in BuildProcessReport would discard the whole report.
std::string InstanceLogInfo() {
    try {
        return Utf8(GetInstanceLog());
    } catch (...) {
        return {};
    }
}

} // namespace

void StartProcessReport() {
    // Allocated before the gate is taken. A second call swaps in empty caches, while reports
    // already running keep the old state through their own reference.
    auto state = std::make_shared<TReportState>();
    const std::lock_guard<std::mutex> guard(StateGate());
    StateSlot() = std::move(state);
}

void StopProcessReport() {
    // Declared outside the locked block so that, if this is the last reference, the caches are
    // freed after the gate is released.
    std::shared_ptr<TReportState> released;
    {
        const std::lock_guard<std::mutex> guard(StateGate());
        released = std::move(StateSlot());
        StateSlot().reset();
    }
}

std::string IndentText(const std::string& text, const std::string& indent) {
    std::string result = indent;
    result.reserve(text.size() + indent.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        // Only a full CR LF pair starts a new indented line; a single CR or LF is copied as it is.
        // With an indent of two blanks "a\r\nb" becomes "  a\r\n  b", and a text that ends in CRLF
        // gets a trailing indent.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            result += '\n';
            result += indent;
            ++i;
        }
    }
    return result;
}

std::string GetModuleVersionInfo(const std::string& path, void* module, bool useLock, bool full) {
    try {
        // Without useLock the state stays null, so the text is computed afresh and the cache is
        // neither read nor filled.
        const std::shared_ptr<TReportState> state = useLock ? CurrentState() : nullptr;
        return VersionInfo(state.get(), path, module, full);
    } catch (...) {
        return {};
    }
}

std::string BuildProcessReport(const std::exception* exception, const uint64_t* address) {
    try {
        // Held until the function returns, so the raw pointers taken from it below stay valid even
        // if StopProcessReport runs meanwhile.
        const std::shared_ptr<TReportState> state = CurrentState();
        // Gives null for a null pointer and for exceptions not derived from Exception; those get
        // no call stack section.
        const auto* own = dynamic_cast<const Exception*>(exception);
        const TStackInfo* stack = own != nullptr ? own->StackInfo() : nullptr;
        std::vector<std::string> lines;
        const auto section = [&lines](const char* label, const std::string& text) {
            lines.emplace_back(label);
            lines.push_back(IndentText(text, "  "));
        };

        if (exception != nullptr || address != nullptr) {
            // A nonzero address recorded with the stack wins over the caller's; an exception with
            // neither is shown with sixteen zeros.
            const uint64_t where = stack != nullptr && stack->Address != 0 ? stack->Address
                                   : address != nullptr                    ? *address
                                                                           : 0;
            lines.push_back(Cat({"Exception address: ", Hex16(where)}));
        }
        if (stack != nullptr) {
            lines.emplace_back();
            section("Call stack:", own->StackTrace());
        }

        lines.emplace_back();
        lines.push_back(Cat({"CPU count: ", std::to_string(ReportPlatform::CpuCount())}));
        uint64_t processMask = 0, systemMask = 0;
        if (ReportPlatform::AffinityMasks(processMask, systemMask))
            lines.push_back(Cat({"Process/system affinity mask: ", Binary(processMask), "/", Binary(systemMask)}));

        const ReportPlatform::TMemoryFigures memory = ReportPlatform::MemoryFigures();
        lines.emplace_back();
        lines.push_back(Cat({"Large memory blocks: ", Size(memory.LargeReserved), " (occupied: ",
                             Size(memory.LargeOccupied), "), count: ", std::to_string(memory.LargeCount)}));
        lines.push_back(Cat({"Medium memory blocks: ", Size(memory.MediumReserved), " (occupied: ",
                             Size(memory.MediumOccupied), "), count: ", std::to_string(memory.MediumCount)}));
        lines.push_back(Cat(
            {"Small memory blocks: ", Size(memory.SmallReserved), " (occupied: ", Size(memory.SmallOccupied), ")"}));
        lines.push_back(
            Cat({"Total memory usage: ", Size(memory.LargeReserved + memory.MediumReserved + memory.SmallReserved),
                 " (occupied: ", Size(memory.LargeOccupied + memory.MediumOccupied + memory.SmallOccupied), ")"}));

        lines.emplace_back();
        lines.push_back(Cat({"Process started: ", ReportPlatform::FormatDateTime(GetProcessStartTime(state.get()))}));
        lines.push_back(Cat({"Command line: ", ReportPlatform::CommandLine()}));
        lines.push_back(Cat({"Current directory: ", ReportPlatform::CurrentDirectory()}));
        lines.push_back(Cat({"Timestamp: ", ReportPlatform::FormatDateTime(ReportPlatform::CurrentTime())}));
        lines.push_back(Cat({"Time zone: ", ReportPlatform::TimeZoneText()}));

        const std::string modulePath = ReportPlatform::ModulePath();
        lines.push_back(Cat({"Module: \"", modulePath, "\" ", ReportPlatform::ModuleArchitecture()}));
        lines.push_back(Cat({"Target platform: ", ReportPlatform::TargetPlatform()}));
#ifdef NDEBUG
        lines.emplace_back("Target build: RELEASE");
#else
        lines.emplace_back("Target build: DEBUG");
#endif
        // Asking for the short form still caches the full text when there is a state, and the
        // module list below reuses it if it names the same path.
        lines.push_back(
            Cat({"Version: ", VersionInfo(state.get(), modulePath, ReportPlatform::ModuleHandle(), false)}));
        // An unknown time (0) drops the line instead of leaving an empty value.
        if (const ReportPlatform::TTimeStamp fileTime = ReportPlatform::FileTime(modulePath); fileTime != 0)
            lines.push_back(Cat({"File created: ", ReportPlatform::FormatDateTime(fileTime)}));

        lines.emplace_back();
        section("Format settings:", ReportPlatform::FormatSettingsInfo());
        section("OS format settings:", ReportPlatform::OSFormatSettingsInfo());
        section("Loaded modules:", LoadedModulesInfo(state.get()));
        section("Instance log info:", InstanceLogInfo());
        section("State items info:", StateItemsInfo());
        section("System info:", ReportPlatform::SystemInfo());
        section("Environment:", EnvironmentInfo());

        std::string report;
        for (const std::string& line : lines) report += line + "\r\n";
        return report;
    } catch (...) {
        // Out of memory while describing a failure: there is nothing better to give.
        return {};
    }
}

} // namespace Varno::Common::DebugTools
