#pragma once
// Rows 11 and 12 for binaries that link the picture input: the WebP binding
// unloads libwebp at shutdown if it was loaded.

#include "diagnostics/startup/ModuleRows.h"

namespace Varno::Common::Startup {

namespace Detail {
void StartLibWEBPRow();
void StopLibWEBPRow();
} // namespace Detail

constexpr TModuleEntry LibImageRow{"Varno.Common.LibImage", nullptr, nullptr};
constexpr TModuleEntry LibWEBPRow{"Varno.Common.LibWEBP", &Detail::StartLibWEBPRow, &Detail::StopLibWEBPRow};

} // namespace Varno::Common::Startup

namespace Varno::Common::Startup {

// The table of a binary that links the picture input (tessera-convert).
inline constexpr TModuleEntry SystemModulesWithPictureInput[] = {
    DeclarationsRow, DebugToolsRow, SMPRow,     StructuresRow, CRC32Row,
    FileToolsRow,    LibImageRow,   LibWEBPRow, RasterRow,     QRCodeRow,
};

} // namespace Varno::Common::Startup
