#include "generator/SymbolGrid.h"

#include "encoder/QRCodeSymbol.h"

namespace QRCodeGenerator {

TModuleGrid EncodeModuleGrid(const std::u16string& data, uint32_t encoding, int32_t quietZone) {
    Varno::Common::QRCode::TQRCodeSymbol symbol;
    symbol.SetEncoding(static_cast<uint8_t>(encoding & 0xFF));
    symbol.SetQuietZone(quietZone);
    symbol.SetData(data);

    TModuleGrid grid;
    grid.Rows = symbol.GetRows();
    grid.Columns = symbol.GetColumns();
    grid.Cells.resize(static_cast<std::size_t>(grid.Rows) * static_cast<std::size_t>(grid.Columns));
    uint8_t* cell = grid.Cells.data();
    for (int32_t row = 0; row < grid.Rows; ++row)
        for (int32_t column = 0; column < grid.Columns; ++column) *cell++ = symbol.IsBlack(row, column) ? 1 : 0;
    return grid;
}

} // namespace QRCodeGenerator
