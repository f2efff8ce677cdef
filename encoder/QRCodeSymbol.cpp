#include "encoder/QRCodeSymbol.h"

#include <algorithm>
#include <array>
#include <cstddef>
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
    try {
        Rebuild();
    } catch (...) {
        RebuildView(); // Rows stays while the zone has changed
        throw;
    }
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
    RebuildView();
}

// The grid that IsBlack reads: row Y + QuietZone, column X + QuietZone shows the
// symbol's module (X, Y) while Y and X stay below Rows - 2 * QuietZone; all else is light.
void TQRCodeSymbol::RebuildView() {
    std::vector<uint8_t>& grid = FGrid; // reuses its storage when large enough
    grid.assign(static_cast<size_t>(FRows) * static_cast<size_t>(FColumns), 0);
    const int32_t inside = FRows - 2 * FQuietZone;
    const int32_t visible = inside < 0 ? 0 : inside < FSide ? inside : FSide;
    for (int32_t y = 0; y < visible; ++y)
        std::copy_n(FElements.begin() + static_cast<std::ptrdiff_t>(y) * FSide, visible,
                    grid.begin() + static_cast<std::ptrdiff_t>(y + FQuietZone) * FColumns + FQuietZone);
}

} // namespace Varno::Common::QRCode
