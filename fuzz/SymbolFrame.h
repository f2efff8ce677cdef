/*
 * Recomputes from position alone what each frame cell must be and compares it with the grid.
 * RequireSymbolFrame derives the symbol's side from the grid and quiet zone, and that side then
 * places the finders and timing patterns.
 */
#pragma once
// The frame every QR symbol of a module grid has, for the targets that make
// grids: a light quiet zone, the three finder patterns with their separators
// and the timing patterns between them.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"

namespace Tessera::Fuzz {

struct TGrid {
    int32_t Rows = 0, Columns = 0;
    // Borrowed, row after row without padding; Dark does no bounds check, so callers keep row and
    // column inside the grid.
    const uint8_t* Cells = nullptr;
    bool Dark(int32_t row, int32_t column) const { return Cells[row * Columns + column] != 0; }
};

inline void RequireFinder(const TGrid& grid, int32_t top, int32_t left) {
    for (int32_t y = -1; y <= 7; ++y)
        for (int32_t x = -1; x <= 7; ++x) {
            const int32_t row = top + y, column = left + x;
            // With a quiet zone of 0 the separator's outer edges fall outside the grid and are
            // skipped.
            if (row < 0 || column < 0 || row >= grid.Rows || column >= grid.Columns) continue;
            // Distance in rings from the centre: y = 1, x = 3 gives 2, the light ring around the
            // dark 3x3 core.
            const int32_t ring = std::max(std::abs(y - 3), std::abs(x - 3)); // 3 outer, 4 separator
            const bool dark = ring == 3 || ring <= 1;
            Require(grid.Dark(row, column) == dark, "a finder pattern with its light separator");
        }
}

inline void RequireSymbolFrame(const TGrid& grid, int32_t quietZone) {
    Require(grid.Rows == grid.Columns, "a square grid");
    const int32_t side = grid.Rows - 2 * quietZone;
    // The side is 17 + 4 * version: 21 for version 1, 177 for version 40.
    Require(side >= 21 && side <= 177 && (side - 17) % 4 == 0, "a symbol of version 1 to 40 inside the quiet zone");
    for (int32_t row = 0; row < grid.Rows; ++row)
        for (int32_t column = 0; column < grid.Columns; ++column) {
            const uint8_t cell = grid.Cells[row * grid.Columns + column];
            Require(cell <= 1, "cells are 0 or 1");
            const bool inZone =
                row < quietZone || column < quietZone || row >= quietZone + side || column >= quietZone + side;
            if (inZone) Require(cell == 0, "the quiet zone is light");
        }
    RequireFinder(grid, quietZone, quietZone);
    RequireFinder(grid, quietZone, quietZone + side - 7);
    RequireFinder(grid, quietZone + side - 7, quietZone);
    // Runs between the separators: for side 21, i is 8 to 12, with 8, 10 and 12 dark.
    for (int32_t i = 8; i < side - 8; ++i) {
        Require(grid.Dark(quietZone + 6, quietZone + i) == (i % 2 == 0), "the horizontal timing pattern");
        Require(grid.Dark(quietZone + i, quietZone + 6) == (i % 2 == 0), "the vertical timing pattern");
    }
}

} // namespace Tessera::Fuzz
