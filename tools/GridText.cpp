/*
 * Turns a module grid into lines of text by walking it row by row, either one character per module
 * or two rows folded into one line of block characters.
 */
#include "GridText.h"

namespace Tessera::Tool {

std::string GridAsText(const QRCodeGenerator::TModuleGrid& grid) {
    std::string text;
    // Room for each row plus its '\n': 21 by 21 modules take 462 bytes.
    text.reserve(static_cast<std::size_t>(grid.Rows) * (static_cast<std::size_t>(grid.Columns) + 1));
    for (int32_t row = 0; row < grid.Rows; ++row) {
        for (int32_t column = 0; column < grid.Columns; ++column) text += grid.IsBlack(row, column) ? 'X' : '.';
        text += '\n';
    }
    return text;
}

std::string GridAsHalfBlocks(const QRCodeGenerator::TModuleGrid& grid) {
    // Indexed by upper * 2 + lower, so the order matters: 1 is the lower half block, 2 the upper.
    static const char* const kCells[4] = {" ", "\xE2\x96\x84", "\xE2\x96\x80", "\xE2\x96\x88"};
    std::string text;
    for (int32_t row = 0; row < grid.Rows; row += 2) {
        for (int32_t column = 0; column < grid.Columns; ++column) {
            const bool upper = grid.IsBlack(row, column);
            // With an odd number of rows the last line has no lower row, which counts as light: 21
            // rows make 11 lines.
            const bool lower = row + 1 < grid.Rows && grid.IsBlack(row + 1, column);
            text += kCells[(upper ? 2 : 0) | (lower ? 1 : 0)];
        }
        text += '\n';
    }
    return text;
}

} // namespace Tessera::Tool
