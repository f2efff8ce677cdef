#pragma once
// TQRCodeSymbol: the one class through which the rest of the system sees the
// QR encoder. Set Data, Encoding and QuietZone; read Rows, Columns and
// IsBlack. Every setter that changes a value re-encodes at once, so callers
// set Encoding and QuietZone first and Data last to encode only once.

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/QRCodeEncoding.h"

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

private:
    void Rebuild();

    std::u16string FData;
    int32_t FRows = 0;
    int32_t FColumns = 0;
    uint8_t FEncoding = qrUTF8NoBOM;
    int32_t FQuietZone = 4;
    // The symbol without quiet zone, N x N, one byte per module, row-major
    // (index Y * N + X); 1 = dark.
    std::vector<uint8_t> FElements;
    int32_t FSide = 0;
    // Rows and columns of the stored symbol that IsBlack shows: Rows - 2 * QuietZone,
    // but never more than the stored side (after a failed re-encoding the zone may
    // have changed while the grid stayed).
    int32_t FVisible = 0;
};

// Inline: a grid is read module by module.
inline bool TQRCodeSymbol::IsBlack(int32_t row, int32_t column) const noexcept {
    // Below 0 wraps to a large unsigned value: one comparison per coordinate.
    const uint64_t r = static_cast<uint64_t>(static_cast<int64_t>(row) - FQuietZone);
    const uint64_t c = static_cast<uint64_t>(static_cast<int64_t>(column) - FQuietZone);
    const uint64_t limit = static_cast<uint64_t>(FVisible);
    if (r >= limit || c >= limit) return false;
    return FElements[r * static_cast<uint64_t>(FSide) + c] != 0;
}

} // namespace Varno::Common::QRCode
