#pragma once
// What the tool needs from the operating system's console, behind one seam.

#include <string>
#include <vector>

namespace Tessera::Tool::Console {

// The command line without the program name, in UTF-8.
std::vector<std::string> Arguments(int argc, char** argv);
bool IsTerminal(int standardStream); // 0 = input, 1 = output, 2 = error
// Standard input, output and error carry bytes unchanged (no line-end translation).
void UseBinaryStandardStreams();

} // namespace Tessera::Tool::Console
