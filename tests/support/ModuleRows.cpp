/*
 * Reads a grid by splitting the file at "\n" and dropping lines whose first character is '#'.
 */
#include "ModuleRows.h"

#include "FileText.h"

namespace TesseraTest {

std::vector<std::string> ReadModuleRows(const std::filesystem::path& path) {
    std::vector<std::string> rows;
    for (std::string& line : Lines(ReadFile(path)))
        if (!line.starts_with('#')) rows.push_back(std::move(line));
    return rows;
}

} // namespace TesseraTest
