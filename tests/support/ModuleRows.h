#pragma once
// Module grids kept as text files, for symbols that several tests (C++,
// Python, the tools) read: one line a row of modules, 'X' dark and '.'
// light, and lines that start with '#' saying what the grid holds.

#include <filesystem>
#include <string>
#include <vector>

namespace TesseraTest {

// The rows of the file's grid, comment lines left out; empty when the file
// cannot be read.
std::vector<std::string> ReadModuleRows(const std::filesystem::path& path);

} // namespace TesseraTest
