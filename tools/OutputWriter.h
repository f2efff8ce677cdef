#pragma once
// Writes the symbol of a generator's current settings to a destination in one
// of the tool's output types.

#include "CommandLine.h"
#include "generator/QCodeGenerator.h"

namespace Tessera::Tool {

void WritePicture(const QRCodeGenerator::TQCodeGenerator& generator, TOutputType type,
                  QRCodeGenerator::IDestination& destination);

} // namespace Tessera::Tool
