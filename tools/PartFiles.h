#pragma once
// Structured append from the tool: each symbol of the division into its own
// file beside the name -o gives, numbered from 01.

#include <cstdint>
#include <string>

#include "CommandLine.h"
#include "generator/QCodeGenerator.h"

namespace Tessera::Tool {

// "dir/NAME-01.png" for part 0 of "dir/NAME.png"; "NAME-01" for "NAME".
std::string PartFileName(const std::string& output, int32_t index);

// The generator's text divided over count symbols, each written through the
// atomic file save to PartFileName(output, i). The division is made before
// any file is touched, and every part is written whole before any takes its
// name: a text that cannot be divided, or a part that cannot be written,
// leaves every name as it was. (A name that refuses the finished file, a
// folder say, may still be found after the parts before it took theirs.)
void WriteParts(QRCodeGenerator::TQCodeGenerator generator, int32_t count, TOutputType type, const std::string& output,
                int32_t scale);

} // namespace Tessera::Tool
