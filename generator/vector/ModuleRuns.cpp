#include "generator/vector/ModuleRuns.h"

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "generator/QRCodeRaster.h"

namespace QRCodeGenerator::Vector {

using Varno::Common::EArgumentError;

void CheckPicture(const TModuleGrid& grid, const TVectorPicture& picture) {
    // The same checks, in the same order and words, as the raster pictures.
    if (picture.Size <= 0 || picture.Size > kMaxPictureSize)
        Raise(EArgumentError("Picture size " + std::to_string(picture.Size) + " is out of range: it must be 1 to " +
                             std::to_string(kMaxPictureSize) + " pixels."));
    if (grid.Rows <= 0 || grid.Columns <= 0)
        Raise(EArgumentError("Nothing to draw: the text gives a symbol without modules."));
    // Both factors are widened first, so the product is not computed in 32 bits.
    if (grid.Cells.size() != static_cast<size_t>(grid.Rows) * static_cast<size_t>(grid.Columns))
        Raise(EArgumentError("The module grid holds " + std::to_string(grid.Cells.size()) + " cells, not " +
                             std::to_string(grid.Rows) + " x " + std::to_string(grid.Columns) + "."));
}

std::vector<TRun> DarkRuns(const TModuleGrid& grid) {
    std::vector<TRun> runs;
    const uint8_t* cells = grid.Cells.data();
    for (int32_t row = 0; row < grid.Rows; ++row) {
        const uint8_t* line = cells + static_cast<size_t>(row) * static_cast<size_t>(grid.Columns);
        int32_t column = 0;
        // Cells 0 1 1 0 1 in row 3 give {3, 1, 2} and {3, 4, 1}. A run ends at the row's edge, so
        // none spans two rows.
        while (column < grid.Columns) {
            if (line[column] == 0) {
                ++column;
                continue;
            }
            const int32_t first = column;
            while (column < grid.Columns && line[column] != 0) ++column;
            runs.push_back({row, first, column - first});
        }
    }
    return runs;
}

// Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
TRgb ColorBytes(int32_t color) noexcept {
    const auto value = static_cast<uint32_t>(color);
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16)};
}

// The fraction d / 1000 with d = ceil(byte * 1000 / 255): d / 1000 * 255 lies
// in [byte, byte + 0.255), so an interpreter that rounds to the nearest byte
// and one that truncates both give the byte back. Written without a leading
// zero or trailing zeros (".063", ".5", "0", "1").
void AppendFraction(std::string& text, uint8_t byte) {
    const int thousandths = (byte * 1000 + 254) / 255;
    if (thousandths == 0 || thousandths == 1000) {
        text += thousandths == 0 ? '0' : '1';
        return;
    }
    char digits[4] = {static_cast<char>('0' + thousandths / 100), static_cast<char>('0' + thousandths / 10 % 10),
                      static_cast<char>('0' + thousandths % 10), 0};
    int length = 3;
    while (digits[length - 1] == '0') --length;
    text += '.';
    text.append(digits, static_cast<size_t>(length));
}

} // namespace QRCodeGenerator::Vector
