#include "encoder/QRCodeSymbol.h"

#include <array>
#include <cstddef>
#include <mutex>

#include "encoder/EncodeToGrid.h"

namespace Varno::Common::QRCode {
namespace {

using Fast::GridWords;
using Fast::TBitGrid;

// A symbol as the lines of its bit rows (BitGrid.h): Side lines of GridWords words.
struct TStoredSymbol {
    std::vector<uint64_t> Lines;
    int32_t Side = 0;
};

// The symbol of the empty text depends on the encoding alone (every value
// above 5 gives the same one): a constant, made once per process. A fresh
// facade meets it whenever Encoding or QuietZone is set before Data.
const TStoredSymbol& EmptyTextSymbol(uint8_t encoding) {
    static std::array<std::once_flag, 7> once;
    static std::array<TStoredSymbol, 7> symbols;
    const size_t slot = encoding <= qrUTF8BOM ? encoding : 6;
    std::call_once(once[slot], [slot] {
        TBitGrid rows;
        int32_t side = 0;
        EncodeToRows(std::u16string_view(), static_cast<TQRCodeEncoding>(slot), rows, side);
        symbols[slot].Lines.assign(&rows.Line[0][0], &rows.Line[0][0] + static_cast<size_t>(side) * GridWords);
        symbols[slot].Side = side;
    });
    return symbols[slot];
}

// The symbol of data under encoding: the stored one of the empty text, else
// encoded into scratch, which is never cleared (the encoder writes every line
// and word that the framing reads). Raises as EncodeToRows, before side is set.
const uint64_t* SymbolLines(std::u16string_view data, uint8_t encoding, TBitGrid& scratch, int32_t& side) {
    if (data.empty()) {
        const TStoredSymbol& empty = EmptyTextSymbol(encoding);
        side = empty.Side;
        return empty.Lines.data();
    }
    EncodeToRows(data, static_cast<TQRCodeEncoding>(encoding), scratch, side);
    return &scratch.Line[0][0];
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
    int32_t zone = QuietZoneAccepted(quietZone) ? quietZone : fresh.GetQuietZone();
    const bool zoneOfTheKind = !QuietZoneAccepted(quietZone);
    if (info) *info = TSymbolInfo();
    // A setter that changes nothing encodes nothing: the fresh facade's 0 x 0 grid.
    if (data.empty() && encoding == fresh.GetEncoding() && zone == fresh.GetQuietZone()) return 0;
    TBitGrid scratch;
    int32_t side = 0;
    const uint64_t* lines = &scratch.Line[0][0];
    if (info || !(options == TSymbolOptions())) {
        TSymbolInfo found;
        EncodeToRows(data, static_cast<TQRCodeEncoding>(encoding), options, scratch, side, found);
        if (found.Micro && zoneOfTheKind) zone = kMicroQuietZoneDefault;
        if (info) *info = found;
    } else {
        lines = SymbolLines(data, encoding, scratch, side);
    }
    const int32_t rows = side + 2 * zone;
    if (rows == 0) return 0;
    Fast::WriteFramedCells(lines, side, zone, rows,
                           allocate(context, static_cast<size_t>(rows) * static_cast<size_t>(rows)));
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

// Encodes before anything is stored, so that a failure leaves the previous grid as it was.
void TQRCodeSymbol::Rebuild() {
    TBitGrid scratch;
    int32_t side = 0;
    const uint64_t* lines = SymbolLines(FData, FEncoding, scratch, side);
    std::vector<uint64_t> elements(lines, lines + static_cast<size_t>(side) * GridWords);
    FElements.swap(elements);
    FSide = side;
    FRows = FSide + 2 * FQuietZone;
    FColumns = FRows;
    RebuildView();
}

// The grid that IsBlack reads: row Y + QuietZone, column X + QuietZone shows the
// symbol's module (X, Y) while Y and X stay below Rows - 2 * QuietZone; all else is light.
void TQRCodeSymbol::RebuildView() {
    FGrid.resize(static_cast<size_t>(FRows) * static_cast<size_t>(FColumns)); // reuses its storage when large enough
    Fast::WriteFramedCells(FElements.data(), FSide, FQuietZone, FRows, FGrid.data());
}

} // namespace Varno::Common::QRCode
