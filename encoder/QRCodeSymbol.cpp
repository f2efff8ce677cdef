#include "encoder/QRCodeSymbol.h"

#include "encoder/EncodeToGrid.h"

namespace Varno::Common::QRCode {

void TQRCodeSymbol::SetData(const std::u16string& value) {
    if (value == FData) return;
    FData = value;
    Rebuild();
}

void TQRCodeSymbol::SetEncoding(uint8_t value) {
    if (value == FEncoding) return;
    FEncoding = value;
    Rebuild();
}

void TQRCodeSymbol::SetQuietZone(int32_t value) {
    if (value == FQuietZone || value < 0 || value > 100) return;
    FQuietZone = value;
    Rebuild();
}

// Encodes into fresh storage first, so that a failure leaves the previous grid as it was.
void TQRCodeSymbol::Rebuild() {
    std::vector<uint8_t> cells;
    int32_t side = 0;
    EncodeToGrid(FData, static_cast<TQRCodeEncoding>(FEncoding), cells, side);
    FElements.swap(cells);
    FSide = side;
    FRows = FSide + 2 * FQuietZone;
    FColumns = FRows;
}

bool TQRCodeSymbol::IsBlack(int32_t row, int32_t column) const noexcept {
    const int32_t r = row - FQuietZone;
    const int32_t c = column - FQuietZone;
    if (r < 0 || c < 0) return false;
    if (r >= FRows - 2 * FQuietZone || c >= FColumns - 2 * FQuietZone) return false;
    // After a failed re-encoding the quiet zone may have changed while the grid stayed.
    if (r >= FSide || c >= FSide) return false;
    return FElements[static_cast<size_t>(r) * static_cast<size_t>(FSide) + static_cast<size_t>(c)] != 0;
}

} // namespace Varno::Common::QRCode
