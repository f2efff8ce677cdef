#pragma once
// The dark modules of a grid as horizontal runs, and what both vector
// writers check and share.

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "generator/QCodeGenerator.h"
#include "generator/vector/VectorPicture.h"

namespace QRCodeGenerator::Vector {

struct TRun {
    int32_t Row;
    int32_t Column; // first dark module
    int32_t Length; // dark modules from Column on, at least 1
};

// Raises EArgumentError for what VectorPicture.h names.
void CheckPicture(const TModuleGrid& grid, const TVectorPicture& picture);

// Every maximal run of dark modules, top row first, left to right.
std::vector<TRun> DarkRuns(const TModuleGrid& grid);

struct TRgb {
    uint8_t Red, Green, Blue;
};
// The bytes of 0x00BBGGRR; the top byte is ignored.
TRgb ColorBytes(int32_t color) noexcept;

// byte / 255 as a short decimal fraction that maps back to byte whether a
// reader rounds or truncates (".063", ".5", "0", "1").
void AppendFraction(std::string& text, uint8_t byte);

inline void AppendInt(std::string& text, int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

} // namespace QRCodeGenerator::Vector
