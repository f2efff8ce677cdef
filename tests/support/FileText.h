#pragma once
// A file's bytes as a test reads and writes them, and text split into lines.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TesseraTest {

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
// Replaces the file with bytes; throws when it cannot.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The lines of text without their breaks (separator, "\n" or "\r\n"); a last
// line without a break counts too, nothing after the last break does not.
std::vector<std::string> Lines(const std::string& text, const std::string& separator = "\n");

} // namespace TesseraTest
