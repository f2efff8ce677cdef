/*
 * Both functions end in the same WriteGrid call, so a grid kept in a vector and one written into a
 * caller's memory come from one encoding path.
 */
#include "generator/SymbolGrid.h"

namespace QRCodeGenerator {

int32_t WriteModuleGrid(const std::u16string& data, uint32_t encoding, int32_t quietZone, TCellAllocator allocate,
                        void* context, const Varno::Common::QRCode::TSymbolOptions& options,
                        Varno::Common::QRCode::TSymbolInfo* info) {
    // The mask drops the higher bits: 0x0103 goes on as 3.
    return Varno::Common::QRCode::TQRCodeSymbol::WriteGrid(data, static_cast<uint8_t>(encoding & 0xFF), quietZone,
                                                           options, info, allocate, context);
}

TModuleGrid EncodeModuleGrid(const std::u16string& data, uint32_t encoding, int32_t quietZone,
                             const Varno::Common::QRCode::TSymbolOptions& options,
                             Varno::Common::QRCode::TSymbolInfo* info) {
    TModuleGrid grid;
    const auto intoCells = [](void* context, size_t bytes) {
        auto& cells = *static_cast<std::vector<uint8_t>*>(context);
        cells.resize(bytes);
        return cells.data();
    };
    grid.Rows = WriteModuleGrid(data, encoding, quietZone, intoCells, &grid.Cells, options, info);
    // The symbol is square, so one side is enough. 21 modules with a quiet zone of 4 give 29 x 29;
    // an empty grid stays 0 x 0 without cells.
    grid.Columns = grid.Rows;
    return grid;
}

} // namespace QRCodeGenerator
