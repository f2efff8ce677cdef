#pragma once
// What the process report takes from the operating system; one
// implementation per target under platform/. Texts are UTF-8. No call
// raises: a reader that fails gives its "none" value (empty, 0, false).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varno::Common::DebugTools::ReportPlatform {

uint32_t CpuCount();
// The process's and the system's affinity masks; false when they cannot be read.
bool AffinityMasks(uint64_t& processMask, uint64_t& systemMask);

// The allocator's figures under the report's four labels (bytes and counts).
struct TMemoryFigures {
    uint64_t LargeReserved = 0, LargeOccupied = 0, LargeCount = 0;
    uint64_t MediumReserved = 0, MediumOccupied = 0, MediumCount = 0;
    uint64_t SmallReserved = 0, SmallOccupied = 0;
};
TMemoryFigures MemoryFigures();

// A point in time in the target's own unit (never 0 for a real time); 0 = unknown.
using TTimeStamp = int64_t;
TTimeStamp ProcessStartTime();
TTimeStamp CurrentTime();
// Local date and time in the process's format settings; empty for 0.
std::string FormatDateTime(TTimeStamp stamp);
// The bias of the local time zone (minutes) written as a time, magnitude only.
std::string TimeZoneText();

std::string CommandLine();
std::string CurrentDirectory();

// This module: its long path, its handle, the file's last-modification time.
std::string ModulePath();
void* ModuleHandle();
TTimeStamp FileTime(const std::string& path);
// "(x64)" and "Win64" / "Linux64".
std::string ModuleArchitecture();
std::string TargetPlatform();

// The sections' lines, each followed by CRLF.
std::string FormatSettingsInfo();
std::string OSFormatSettingsInfo();
std::string SystemInfo();

struct TLoadedModule {
    std::string Path; // long path
    uint64_t Base = 0;
    uint64_t Size = 0;
    void* Handle = nullptr;
};
// A snapshot of the process's modules in the system's order; empty when none can be taken.
std::vector<TLoadedModule> LoadedModules();

// The environment block's entries ("NAME=value") in block order, unfiltered.
std::vector<std::string> EnvironmentEntries();

} // namespace Varno::Common::DebugTools::ReportPlatform
