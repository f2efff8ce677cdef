#pragma once
// Module grids as text: lines of 'X' (dark) and '.' (light), or, for a
// terminal, UTF-8 half blocks that draw two module rows per line.

#include <string>

#include "generator/QCodeGenerator.h"

namespace Tessera::Tool {

// One line per module row, '\n' after each; nothing for an empty grid.
std::string GridAsText(const QRCodeGenerator::TModuleGrid& grid);
// Dark modules in ink: U+2588 (both), U+2580 (upper), U+2584 (lower), space.
std::string GridAsHalfBlocks(const QRCodeGenerator::TModuleGrid& grid);

} // namespace Tessera::Tool
