#include "encoder/QRCodeSymbol.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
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

// rows x rows cells: the symbol's module (X, Y) at row Y + zone, column
// X + zone while Y and X stay below rows - 2 * zone; every other cell light.
void FrameSymbol(const uint8_t* symbol, int32_t side, int32_t zone, int32_t rows, uint8_t* out) noexcept {
    const int32_t inside = rows - 2 * zone;
    const int32_t visible = inside < 0 ? 0 : inside < side ? inside : side;
    const auto width = static_cast<size_t>(rows);
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* row = out + static_cast<size_t>(y) * width;
        if (y < zone || y >= zone + visible) {
            std::memset(row, 0, width);
            continue;
        }
        const auto left = static_cast<size_t>(zone), shown = static_cast<size_t>(visible);
        std::memset(row, 0, left);
        std::memcpy(row + left, symbol + static_cast<size_t>(y - zone) * static_cast<size_t>(side), shown);
        std::memset(row + left + shown, 0, width - left - shown);
    }
}

bool QuietZoneAccepted(int32_t value) noexcept { return value >= 0 && value <= 100; }

} // namespace

int32_t TQRCodeSymbol::WriteGrid(std::u16string_view data, uint8_t encoding, int32_t quietZone, TCellAllocator allocate,
                                 void* context) {
    return WriteGrid(data, encoding, quietZone, TSymbolOptions(), nullptr, allocate, context);
}

int32_t TQRCodeSymbol::WriteGrid(std::u16string_view data, uint8_t encoding, int32_t quietZone,
                                 const TSymbolOptions& options, TSymbolInfo* info, TCellAllocator allocate,
                                 void* context) {
    const TQRCodeSymbol fresh;
    const int32_t zone = QuietZoneAccepted(quietZone) ? quietZone : fresh.GetQuietZone();
    if (info) *info = TSymbolInfo();
    // A setter that changes nothing encodes nothing: the fresh facade's 0 x 0 grid.
    if (data.empty() && encoding == fresh.GetEncoding() && zone == fresh.GetQuietZone()) return 0;
    std::vector<uint8_t> encoded;
    const uint8_t* symbol = nullptr;
    int32_t side = 0;
    if (info || !(options == TSymbolOptions())) {
        EncodeToGrid(data, static_cast<TQRCodeEncoding>(encoding), options, encoded, side, info);
        symbol = encoded.data();
    } else if (data.empty()) {
        const TStoredGrid& empty = EmptyTextGrid(encoding);
        symbol = empty.Cells.data();
        side = empty.Side;
    } else {
        EncodeToGrid(data, static_cast<TQRCodeEncoding>(encoding), encoded, side);
        symbol = encoded.data();
    }
    const int32_t rows = side + 2 * zone;
    if (rows == 0) return 0;
    FrameSymbol(symbol, side, zone, rows, allocate(context, static_cast<size_t>(rows) * static_cast<size_t>(rows)));
    return rows;
}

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
    if (value == FQuietZone || !QuietZoneAccepted(value)) return;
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
    FGrid.resize(static_cast<size_t>(FRows) * static_cast<size_t>(FColumns)); // reuses its storage when large enough
    FrameSymbol(FElements.data(), FSide, FQuietZone, FRows, FGrid.data());
}

} // namespace Varno::Common::QRCode
