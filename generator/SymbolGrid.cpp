#include "generator/SymbolGrid.h"

#include <cstring>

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
    const auto columns = static_cast<std::size_t>(grid.Columns);
    grid.Cells.resize(static_cast<std::size_t>(grid.Rows) * columns);
    for (int32_t row = 0; row < grid.Rows; ++row)
        std::memcpy(grid.Cells.data() + static_cast<std::size_t>(row) * columns, symbol.GridRow(row), columns);
    return grid;
}

} // namespace QRCodeGenerator
