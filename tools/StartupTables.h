#pragma once
// The start-up tables of the two tools, the system's rows in their fixed
// order (the C API library and the Windows server list the same rows):
//
//   1 Varno.Common.Declarations   8 (none: subsystem 7 is not part of this component)
//   2 Varno.Common.DebugTools    11 Varno.Common.LibImage
//   3 Varno.Common.SMP           12 Varno.Common.LibWEBP
//   4 Varno.Common.Structures    13 Varno.Common.Raster
//   5 Varno.Common.CRC32         14 Varno.Common.QRCode
//   6 Varno.Common.FileTools     15 QRCodeGenerator (Windows: the class factory)

#include "diagnostics/startup/DebugToolsRow.h"
#include "encoder/QRCodeRow.h"
#include "foundation/core/FoundationRows.h"
#include "foundation/filetools/FileToolsRow.h"
#include "raster/RasterRow.h"
#include "raster/webp/LibWEBPRows.h"

namespace Varno::Common::Startup {

// tessera: no picture input, so rows 11 and 12 stay empty.
inline constexpr TModuleEntry ToolModules[] = {
    DeclarationsRow, DebugToolsRow,    SMPRow,          StructuresRow, CRC32Row,
    FileToolsRow,    EmptyLibImageRow, EmptyLibWEBPRow, RasterRow,     QRCodeRow,
};

// tessera-convert, which links the picture input.
inline constexpr TModuleEntry ConvertModules[] = {
    DeclarationsRow, DebugToolsRow, SMPRow,     StructuresRow, CRC32Row,
    FileToolsRow,    LibImageRow,   LibWEBPRow, RasterRow,     QRCodeRow,
};

} // namespace Varno::Common::Startup
