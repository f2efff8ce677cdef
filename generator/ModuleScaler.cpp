/*
 * Draws a square grid of dark and light modules into the caller's pixel memory. ScaleModules
 * splits both colours into bytes and picks a path: Enlarge when every module gets at least one
 * pixel, Reduce when modules have to share pixels. Both paths go down the picture from its top row
 * and find each row through TopRow and Step, so a negative step needs no special case.
 */
#include "generator/ModuleScaler.h"

#include <cstring>
#include <vector>

namespace QRCodeGenerator {

namespace {

struct TBgr {
    uint8_t Blue, Green, Red;
};

TBgr ToBgr(int32_t color) {
    // Red sits in the low byte: 0x00FF8000 gives Blue 0xFF, Green 0x80, Red 0x00.
    const auto value = static_cast<uint32_t>(color);
    return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

void FillRow(uint8_t* row, int32_t pixels, TBgr colour) {
    for (int32_t x = 0; x < pixels; ++x) {
        row[3 * x] = colour.Blue;
        row[3 * x + 1] = colour.Green;
        row[3 * x + 2] = colour.Red;
    }
}

// First pixel of each module along one axis (side >= modules), plus the end.
std::vector<int32_t> ModuleStarts(int32_t modules, int32_t side) {
    // The extra entry equals side, so starts[m + 1] also ends the last module. For 3 modules and
    // side 10 the starts are 0, 4, 7, 10, which makes widths of 4, 3 and 3.
    std::vector<int32_t> starts(static_cast<std::size_t>(modules) + 1);
    // Pixel x shows module floor(x * modules / side); module m starts at the
    // smallest such x: ceil(m * side / modules).
    for (int32_t m = 0; m <= modules; ++m)
        starts[m] = static_cast<int32_t>((static_cast<int64_t>(m) * side + modules - 1) / modules);
    return starts;
}

void Enlarge(const uint8_t* cells, int32_t modules, int32_t side, TBgr dark, TBgr light, TPictureRows rows) {
    const std::size_t rowBytes = static_cast<std::size_t>(side) * 3;
    // One row per colour: a module's run is copied from the same offset.
    std::vector<uint8_t> darkRow(rowBytes), lightRow(rowBytes);
    FillRow(darkRow.data(), side, dark);
    FillRow(lightRow.data(), side, light);
    const std::vector<int32_t> starts = ModuleStarts(modules, side);

    for (int32_t moduleRow = 0; moduleRow < modules; ++moduleRow) {
        const int32_t firstY = starts[moduleRow], endY = starts[moduleRow + 1];
        uint8_t* first = rows.TopRow + rows.Step * firstY;
        const uint8_t* cellRow = cells + static_cast<std::size_t>(moduleRow) * modules;
        // Merge neighbouring modules of one colour into one run.
        int32_t column = 0;
        while (column < modules) {
            const bool isDark = cellRow[column] != 0;
            int32_t end = column + 1;
            while (end < modules && (cellRow[end] != 0) == isDark) ++end;
            const std::size_t offset = static_cast<std::size_t>(starts[column]) * 3;
            const std::size_t length = static_cast<std::size_t>(starts[end] - starts[column]) * 3;
            std::memcpy(first + offset, (isDark ? darkRow : lightRow).data() + offset, length);
            column = end;
        }
        // The row at firstY is complete by now, so the module's other rows are plain copies; a
        // module one pixel high has none.
        for (int32_t y = firstY + 1; y < endY; ++y) std::memcpy(rows.TopRow + rows.Step * y, first, rowBytes);
    }
}

void Reduce(const uint8_t* cells, int32_t modules, int32_t side, TBgr dark, TBgr light, TPictureRows rows) {
    const std::size_t rowBytes = static_cast<std::size_t>(side) * 3;
    std::vector<int32_t> pixelOf(static_cast<std::size_t>(modules));
    // The values never fall and skip no pixel because side < modules: 5 modules on side 3 land on
    // 0, 0, 1, 1, 2.
    for (int32_t m = 0; m < modules; ++m) pixelOf[m] = static_cast<int32_t>(static_cast<int64_t>(m) * side / modules);
    std::vector<uint8_t> combined(rowBytes);
    int32_t moduleRow = 0;
    for (int32_t y = 0; y < side; ++y) {
        // All ones is neutral for AND, so the first module on a pixel stores its colour unchanged.
        std::memset(combined.data(), 0xFF, rowBytes);
        // moduleRow is kept from one picture row to the next; as pixelOf never falls, one pass
        // visits each module row once.
        for (; moduleRow < modules && pixelOf[moduleRow] == y; ++moduleRow) {
            const uint8_t* cellRow = cells + static_cast<std::size_t>(moduleRow) * modules;
            for (int32_t column = 0; column < modules; ++column) {
                const TBgr colour = cellRow[column] ? dark : light;
                uint8_t* pixel = combined.data() + static_cast<std::size_t>(pixelOf[column]) * 3;
                pixel[0] &= colour.Blue;
                pixel[1] &= colour.Green;
                pixel[2] &= colour.Red;
            }
        }
        std::memcpy(rows.TopRow + rows.Step * y, combined.data(), rowBytes);
    }
}

} // namespace

void ScaleModules(const uint8_t* cells, int32_t modules, int32_t side, int32_t color, int32_t backgroundColor,
                  TPictureRows rows) {
    // Both paths divide by modules and size vectors from these values, so neither may be zero or
    // negative there.
    if (modules <= 0 || side <= 0) return;
    if (side >= modules)
        Enlarge(cells, modules, side, ToBgr(color), ToBgr(backgroundColor), rows);
    else
        Reduce(cells, modules, side, ToBgr(color), ToBgr(backgroundColor), rows);
}

} // namespace QRCodeGenerator
