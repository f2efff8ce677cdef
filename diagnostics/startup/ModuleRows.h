#pragma once
// The rows of the library's start-up table, one per module of the system that
// has a start-up or shutdown, in their fixed order. Each binary composes its
// table from these rows (the Windows server adds the COM server's own rows
// around them), so the order lives here once:
//
//   1 Varno.Common.Declarations   8 (none: subsystem 7 is not part of this component)
//   2 Varno.Common.DebugTools    11 Varno.Common.LibImage
//   3 Varno.Common.SMP           12 Varno.Common.LibWEBP
//   4 Varno.Common.Structures    13 Varno.Common.Raster
//   5 Varno.Common.CRC32         14 Varno.Common.QRCode
//   6 Varno.Common.FileTools     15 QRCodeGenerator (Windows: the class factory)
//
// Rows 11 and 12 belong to the picture input; binaries that do not link it
// keep the rows, empty (PictureInputRows.h fills them).

#include <cstdint>
#include <string>

#include "foundation/core/ModuleSequence.h"

namespace Varno::Common::Startup {

// What the entry point knows about the binary before the table runs; row 2
// reads it. A main executable has no module handle (0) in its messages.
struct TLoadContext {
    bool ModuleIsLibrary = false;
    uint64_t ModuleHandle = 0;
    std::u16string ModulePath; // the binary's path (the diagnostics keep its file name)
};
void SetLoadContext(TLoadContext context);

namespace Detail {
void StartDebugToolsRow();
void StopDebugToolsRow();
void StartFileToolsRow();
void StopFileToolsRow();
} // namespace Detail

// Modules whose start-up and shutdown have nothing to do keep their place with
// empty slots.
constexpr TModuleEntry DeclarationsRow{"Varno.Common.Declarations", nullptr, nullptr};
constexpr TModuleEntry DebugToolsRow{"Varno.Common.DebugTools", &Detail::StartDebugToolsRow,
                                     &Detail::StopDebugToolsRow};
constexpr TModuleEntry SMPRow{"Varno.Common.SMP", nullptr, nullptr};
constexpr TModuleEntry StructuresRow{"Varno.Common.Structures", nullptr, nullptr};
// The CRC-32 table is constant data, complete before any code runs.
constexpr TModuleEntry CRC32Row{"Varno.Common.CRC32", nullptr, nullptr};
constexpr TModuleEntry FileToolsRow{"Varno.Common.FileTools", &Detail::StartFileToolsRow, &Detail::StopFileToolsRow};
constexpr TModuleEntry EmptyLibImageRow{"Varno.Common.LibImage", nullptr, nullptr};
constexpr TModuleEntry EmptyLibWEBPRow{"Varno.Common.LibWEBP", nullptr, nullptr};
constexpr TModuleEntry RasterRow{"Varno.Common.Raster", nullptr, nullptr};
constexpr TModuleEntry QRCodeRow{"Varno.Common.QRCode", nullptr, nullptr};

} // namespace Varno::Common::Startup

namespace Varno::Common::Startup {

// The table of a binary without the picture input and without COM: the
// shared library of the C API and the tool tessera.
inline constexpr TModuleEntry SystemModules[] = {
    DeclarationsRow, DebugToolsRow,    SMPRow,          StructuresRow, CRC32Row,
    FileToolsRow,    EmptyLibImageRow, EmptyLibWEBPRow, RasterRow,     QRCodeRow,
};

} // namespace Varno::Common::Startup
