#pragma once
// TByteMatrix: a Width x Height grid of one byte per module, cell (X, Y) =
// column X of row Y. Stored bytes: 0 light, 1 dark, 255 empty (read back by
// Get as -1). A new matrix is all 0. Indexes are not checked. The cells lie
// in one row-major block; GetArray gives row views onto it, so
// GetArray()[Y][X] is the cell (X, Y), shared and not a copy.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varno::Common::QRCode {

class TByteMatrix {
public:
    class TRows {
    public:
        TRows(uint8_t* cells, int32_t width) : FCells(cells), FWidth(width) {}
        uint8_t* operator[](int32_t y) const noexcept {
            return FCells + static_cast<size_t>(y) * static_cast<size_t>(FWidth);
        }

    private:
        uint8_t* FCells;
        int32_t FWidth;
    };

    TByteMatrix(int32_t width, int32_t height)
        : FCells(static_cast<size_t>(width) * static_cast<size_t>(height), 0), FWidth(width), FHeight(height) {}

    int32_t Get(int32_t x, int32_t y) const noexcept {
        const uint8_t v = FCells[Index(x, y)];
        return v == 255 ? -1 : v;
    }
    void SetBoolean(int32_t x, int32_t y, bool value) noexcept { FCells[Index(x, y)] = value ? 1 : 0; }
    void SetInteger(int32_t x, int32_t y, int32_t value) noexcept { FCells[Index(x, y)] = static_cast<uint8_t>(value); }
    void Clear(uint8_t value) noexcept;
    TRows GetArray() noexcept { return TRows(FCells.data(), FWidth); }
    int32_t Width() const noexcept { return FWidth; }
    int32_t Height() const noexcept { return FHeight; }

    // The cells row by row (index Y * Width + X).
    const std::vector<uint8_t>& Cells() const noexcept { return FCells; }
    std::vector<uint8_t>& Cells() noexcept { return FCells; }

private:
    size_t Index(int32_t x, int32_t y) const noexcept {
        return static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x);
    }

    std::vector<uint8_t> FCells;
    int32_t FWidth;
    int32_t FHeight;
};

} // namespace Varno::Common::QRCode
