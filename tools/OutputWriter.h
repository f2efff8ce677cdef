#pragma once
// Writes the symbol of a generator's current settings to a destination in one
// of the tool's output types.

#include "CommandLine.h"
#include "generator/QCodeGenerator.h"

namespace Tessera::Tool {

// scale: 0 for the generator's size; N > 0 for N pixels (points) per module,
// the side being the grid's module count times N (TUsageError when that
// exceeds kMaxPictureSize). The text types ignore the size.
void WritePicture(const QRCodeGenerator::TQCodeGenerator& generator, TOutputType type,
                  QRCodeGenerator::IDestination& destination, int32_t scale = 0);

} // namespace Tessera::Tool
