/*
 * Renders a module grid as one string, top row first. Plain text and ANSI cells take one row per
 * line; both half-block forms go through HalfBlocks and differ only in which colour gets ink and
 * in the codes around each line. Coloured lines are reset before their line end, so no colour runs
 * on.
 */
#include "GridText.h"

namespace Tessera::Tool {

namespace {

constexpr const char* kReset = "\x1B[0m";

// Two module rows per line; ink where the modules are dark (lightInk false)
// or light (lightInk true). A missing lower row counts as light.
std::string HalfBlocks(const QRCodeGenerator::TModuleGrid& grid, bool lightInk, const char* lineStart,
                       const char* lineEnd) {
    // The index is 2 for upper ink plus 1 for lower ink, so the order of the cells is fixed.
    static const char* const kCells[4] = {" ", "\xE2\x96\x84", "\xE2\x96\x80", "\xE2\x96\x88"};
    std::string text;
    for (int32_t row = 0; row < grid.Rows; row += 2) {
        text += lineStart;
        for (int32_t column = 0; column < grid.Columns; ++column) {
            const bool upper = grid.IsBlack(row, column);
            const bool lower = row + 1 < grid.Rows && grid.IsBlack(row + 1, column);
            const bool upperInk = lightInk ? !upper : upper;
            // With 21 rows the last pass has row 20 and no row 21. The missing half must look
            // light: ink when lightInk is true, blank when it is false.
            const bool lowerInk = row + 1 < grid.Rows ? (lightInk ? !lower : lower) : lightInk;
            text += kCells[(upperInk ? 2 : 0) | (lowerInk ? 1 : 0)];
        }
        text += lineEnd;
        text += '\n';
    }
    return text;
}

} // namespace

std::string GridAsText(const QRCodeGenerator::TModuleGrid& grid) {
    std::string text;
    text.reserve(static_cast<std::size_t>(grid.Rows) * (static_cast<std::size_t>(grid.Columns) + 1));
    for (int32_t row = 0; row < grid.Rows; ++row) {
        for (int32_t column = 0; column < grid.Columns; ++column) text += grid.IsBlack(row, column) ? 'X' : '.';
        text += '\n';
    }
    return text;
}

std::string GridAsHalfBlocks(const QRCodeGenerator::TModuleGrid& grid) { return HalfBlocks(grid, false, "", ""); }

std::string GridAsAnsiHalfBlocks(const QRCodeGenerator::TModuleGrid& grid) {
    return HalfBlocks(grid, true, "\x1B[40;37;1m", kReset);
}

std::string GridAsAnsi(const QRCodeGenerator::TModuleGrid& grid) {
    std::string text;
    for (int32_t row = 0; row < grid.Rows; ++row) {
        // Matches neither colour, so the first cell of each line writes its code again after the
        // reset that ended the line before.
        int shown = -1; // the background in force on this line: 0 light, 1 dark
        for (int32_t column = 0; column < grid.Columns; ++column) {
            const int dark = grid.IsBlack(row, column) ? 1 : 0;
            if (dark != shown) text += dark ? "\x1B[40m" : "\x1B[47m";
            shown = dark;
            text += "  ";
        }
        text += kReset;
        text += '\n';
    }
    return text;
}

} // namespace Tessera::Tool
