#pragma once
// Module grids as text: lines of 'X' (dark) and '.' (light), or, for a
// terminal, UTF-8 half blocks that draw two module rows per line, or
// coloured cells. Nothing for an empty grid.

#include <string>

#include "generator/QCodeGenerator.h"

namespace Tessera::Tool {

// One line per module row, '\n' after each; nothing for an empty grid.
std::string GridAsText(const QRCodeGenerator::TModuleGrid& grid);
// Dark modules in ink: U+2588 (both), U+2580 (upper), U+2584 (lower), space.
// Reads on a light terminal; a dark one shows it inverted.
std::string GridAsHalfBlocks(const QRCodeGenerator::TModuleGrid& grid);
// qrencode's ANSIUTF8 convention, read on light and dark terminals alike:
// each line starts with ESC[40;37;1m (bright white on black) and ends with
// ESC[0m; light modules in ink, dark ones the black background; a missing
// lower row (an odd row count) is drawn light.
std::string GridAsAnsiHalfBlocks(const QRCodeGenerator::TModuleGrid& grid);
// qrencode's ANSI convention: each module two spaces on ESC[40m (dark) or
// ESC[47m (light), the code written where the colour changes, ESC[0m at the
// end of every line.
std::string GridAsAnsi(const QRCodeGenerator::TModuleGrid& grid);

} // namespace Tessera::Tool
