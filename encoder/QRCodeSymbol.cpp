#include "encoder/QRCodeSymbol.h"

#include <array>
#include <memory>
#include <mutex>

#include "encoder/EncodeToGrid.h"

namespace Varno::Common::QRCode {
namespace {

struct TStoredGrid {
    std::vector<uint8_t> Cells;
    int32_t Side = 0;
};

// The symbol of the empty text depends on the encoding alone (every value
// above 5 gives the same one): a constant, made once per process. A fresh
// facade meets it whenever Encoding or QuietZone is set before Data.
const TStoredGrid& EmptyTextGrid(uint8_t encoding) {
    static std::array<std::once_flag, 7> once;
    static std::array<TStoredGrid, 7> grids;
    const size_t slot = encoding <= qrUTF8BOM ? encoding : 6;
    std::call_once(once[slot], [slot] {
        EncodeToGrid(std::u16string_view(), static_cast<TQRCodeEncoding>(slot), grids[slot].Cells, grids[slot].Side);
    });
    return grids[slot];
}

} // namespace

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
    // Should the re-encoding fail, Rows stays while the zone has changed.
    const int32_t inside = FRows - 2 * FQuietZone;
    FVisible = inside < 0 ? 0 : inside < FSide ? inside : FSide;
    Rebuild();
}

// Encodes into fresh storage first, so that a failure leaves the previous grid as it was.
void TQRCodeSymbol::Rebuild() {
    std::vector<uint8_t> cells;
    int32_t side = 0;
    if (FData.empty()) {
        const TStoredGrid& empty = EmptyTextGrid(FEncoding);
        cells = empty.Cells;
        side = empty.Side;
    } else {
        EncodeToGrid(FData, static_cast<TQRCodeEncoding>(FEncoding), cells, side);
    }
    FElements.swap(cells);
    FSide = side;
    FRows = FSide + 2 * FQuietZone;
    FColumns = FRows;
    FVisible = FSide;
}

} // namespace Varno::Common::QRCode
