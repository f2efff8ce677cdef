#pragma once
// The coding end that both encoders share: the symbols of the block being
// collected and the bit writer with its output buffer, allocated once.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "raster/deflate/BitWriter.h"
#include "raster/deflate/BlockSymbols.h"

namespace Varno::Common::Deflate {

struct TCodedOutput {
    TCodedOutput(size_t maxBlockSymbols, size_t outputCapacity)
        : SymbolData(new uint32_t[maxBlockSymbols]),
          Output(new uint8_t[outputCapacity]),
          Writer(nullptr, nullptr, Output.get(), outputCapacity) {
        Symbols.Data = SymbolData.get();
        Symbols.Capacity = maxBlockSymbols;
    }

    std::unique_ptr<uint32_t[]> SymbolData;
    std::unique_ptr<uint8_t[]> Output;
    TBitWriter Writer;
    TBlockSymbols Symbols;
};

} // namespace Varno::Common::Deflate
