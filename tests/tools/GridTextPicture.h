#pragma once
// The tool's text output ('X' dark, '.' light, one line a row) made from a
// generator's grid, and read back as an 8-bit picture for zbar.

#include <cstdint>
#include <string>
#include <vector>

#include "generator/QCodeGenerator.h"

namespace TesseraTest {

inline std::string GridText(const QRCodeGenerator::TModuleGrid& grid) {
    std::string text;
    for (int32_t r = 0; r < grid.Rows; ++r) {
        for (int32_t c = 0; c < grid.Columns; ++c) text += grid.IsBlack(r, c) ? 'X' : '.';
        text += '\n';
    }
    return text;
}

struct TGreyPicture {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Grey; // 0 black
};

// k pixels a module; an empty text gives an empty picture.
inline TGreyPicture GridTextPicture(const std::string& text, int k = 4) {
    std::vector<std::string> rows;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        rows.push_back(text.substr(at, end - at));
    TGreyPicture out;
    if (rows.empty()) return out;
    out.Width = static_cast<int32_t>(rows[0].size()) * k;
    out.Height = static_cast<int32_t>(rows.size()) * k;
    out.Grey.resize(static_cast<size_t>(out.Width) * static_cast<size_t>(out.Height));
    for (int32_t y = 0; y < out.Height; ++y)
        for (int32_t x = 0; x < out.Width; ++x)
            out.Grey[static_cast<size_t>(y) * static_cast<size_t>(out.Width) + static_cast<size_t>(x)] =
                rows[static_cast<size_t>(y / k)][static_cast<size_t>(x / k)] == 'X' ? 0 : 255;
    return out;
}

} // namespace TesseraTest
