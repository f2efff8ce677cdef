/*
 * Moves whole files between disk and strings without translating line breaks, and cuts text into
 * lines. Reading bytes goes through the string reader, so both treat a missing file alike.
 */
#include "FileText.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace TesseraTest {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    const std::string bytes = ReadFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> Lines(const std::string& text, const std::string& separator) {
    std::vector<std::string> lines;
    // For "one\n\ntwo" the breaks are found at 3 and 4, giving "one", an empty line, then "two" as
    // the rest. The separator must not be empty, since start would then never move on.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    return lines;
}

} // namespace TesseraTest
