#pragma once
// TQRCodeSymbol: the one class through which the rest of the system sees the
// QR encoder. Set Data, Encoding and QuietZone; read Rows, Columns and
// IsBlack. Every setter that changes a value re-encodes at once, so callers
// set Encoding and QuietZone first and Data last to encode only once.

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "encoder/QRCodeEncoding.h"
#include "encoder/SymbolOptions.h"

namespace Varno::Common::QRCode {

class TQRCodeSymbol {
public:
    TQRCodeSymbol() = default; // defaults: empty data, encoding 4, quiet zone 4, a 0 x 0 grid

    const std::u16string& GetData() const noexcept { return FData; }
    // Re-encodes when the text differs (ordinal comparison of UTF-16 units).
    // Raises Varno::Common::Exception when no version holds the data; the grid
    // then keeps its previous contents while the new value stays stored.
    void SetData(const std::u16string& value);

    uint8_t GetEncoding() const noexcept { return FEncoding; }
    // Any byte value is stored; values above 5 give byte mode with no data.
    void SetEncoding(uint8_t value);

    int32_t GetQuietZone() const noexcept { return FQuietZone; }
    // Values outside 0..100 are ignored without an error.
    void SetQuietZone(int32_t value);

    // Side of the grid including the quiet zone on both sides; 0 when nothing was encoded.
    int32_t GetRows() const noexcept { return FRows; }
    int32_t GetColumns() const noexcept { return FColumns; }

    // True for a dark module; row 0 is the top row. Outside the grid: false.
    bool IsBlack(int32_t row, int32_t column) const noexcept;
    // Row 0 <= row < Rows of what IsBlack reads: Columns bytes, 1 = dark (for
    // copying the grid by rows). Valid until the next setter call.
    const uint8_t* GridRow(int32_t row) const noexcept {
        return FGrid.data() + static_cast<size_t>(row) * static_cast<size_t>(FColumns);
    }

    // What a fresh facade shows after SetEncoding(encoding), SetQuietZone(quietZone)
    // and SetData(data), written straight into memory of the caller's:
    // allocate(context, bytes) returns room for the Rows x Columns cells (or
    // raises). Returns Rows (= Columns); allocate is not called for a 0 x 0
    // grid. Raises as SetData does, before allocate is called.
    using TCellAllocator = uint8_t* (*)(void* context, size_t bytes);
    static int32_t WriteGrid(std::u16string_view data, uint8_t encoding, int32_t quietZone, TCellAllocator allocate,
                             void* context);
    // The same symbol under opt-in options (the facade itself has none);
    // info (may be null) receives what the symbol is, version 0 for a 0 x 0 grid.
    static int32_t WriteGrid(std::u16string_view data, uint8_t encoding, int32_t quietZone,
                             const TSymbolOptions& options, TSymbolInfo* info, TCellAllocator allocate, void* context);

private:
    void Rebuild();
    void RebuildView();

    std::u16string FData;
    int32_t FRows = 0;
    int32_t FColumns = 0;
    uint8_t FEncoding = qrUTF8NoBOM;
    int32_t FQuietZone = 4;
    // The symbol without quiet zone, N x N, one byte per module, row-major
    // (index Y * N + X); 1 = dark.
    std::vector<uint8_t> FElements;
    int32_t FSide = 0;
    // What IsBlack reads: Rows x Columns modules, quiet zone included, row-major.
    // Normally the symbol framed by the zone; after a failed re-encoding that
    // changed the zone (Rows stays, the zone is new) whatever the modules at
    // Row - QuietZone, Column - QuietZone of the stored symbol are, light beyond it.
    std::vector<uint8_t> FGrid;
};

// Inline: a grid is read module by module.
inline bool TQRCodeSymbol::IsBlack(int32_t row, int32_t column) const noexcept {
    // Below 0 wraps to a large unsigned value: one comparison per coordinate.
    if (static_cast<uint32_t>(row) >= static_cast<uint32_t>(FRows) ||
        static_cast<uint32_t>(column) >= static_cast<uint32_t>(FColumns))
        return false;
    return FGrid[static_cast<size_t>(row) * static_cast<size_t>(FColumns) + static_cast<size_t>(column)] != 0;
}

} // namespace Varno::Common::QRCode
