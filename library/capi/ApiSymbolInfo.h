#pragma once
// The encoder's description of a symbol as the C API hands it out.

#include "encoder/SymbolOptions.h"
#include "tessera.h"

namespace Tessera::CApi {

inline tessera_symbol_info ApiSymbolInfo(const Varno::Common::QRCode::TSymbolInfo& found) noexcept {
    return {found.Version, found.Level, found.Mask, found.Modes, found.Segments, found.Micro ? 1 : 0};
}

} // namespace Tessera::CApi
