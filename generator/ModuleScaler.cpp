/*
 * Turns a square grid of module bytes into rows of blue, green, red pixels, passed to a callback
 * from the top down. ScaleModuleRows picks the path: Enlarge when there is at least one pixel per
 * module, Reduce when modules have to share pixels. Both reuse one row buffer between calls, so a
 * sink has to use or copy the bytes before it returns. ScaleModules runs the same walk with a sink
 * that copies the rows into the caller's picture.
 */
#include "generator/ModuleScaler.h"

#include <cstring>
#include <vector>

namespace QRCodeGenerator {

namespace {

struct TBgr {
    uint8_t Blue, Green, Red;
};

// The lowest byte is red: 0x00FF8000 gives blue 255, green 128, red 0. Narrowing to a byte drops
// the unused top byte.
TBgr ToBgr(int32_t color) {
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
    // Three modules over 7 pixels give 0, 3, 5, 7, so widths of 3, 2 and 2. The extra last entry
    // equals side, which lets the last module's width be a plain difference too. The product is
    // 64-bit because m * side can exceed 32 bits.
    std::vector<int32_t> starts(static_cast<std::size_t>(modules) + 1);
    // Pixel x shows module floor(x * modules / side); module m starts at the
    // smallest such x: ceil(m * side / modules).
    for (int32_t m = 0; m <= modules; ++m)
        starts[m] = static_cast<int32_t>((static_cast<int64_t>(m) * side + modules - 1) / modules);
    return starts;
}

void Enlarge(const uint8_t* cells, int32_t modules, int32_t side, TBgr dark, TBgr light, TScaledRowSink sink,
             void* context) {
    const std::size_t rowBytes = static_cast<std::size_t>(side) * 3;
    // One row per colour: a module's run is copied from the same offset; and the row being built.
    std::vector<uint8_t> buffer(3 * rowBytes);
    uint8_t* const darkRow = buffer.data();
    uint8_t* const lightRow = darkRow + rowBytes;
    uint8_t* const row = lightRow + rowBytes;
    FillRow(darkRow, side, dark);
    FillRow(lightRow, side, light);
    const std::vector<int32_t> starts = ModuleStarts(modules, side);

    const auto cellsOf = [&](int32_t moduleRow) { return cells + static_cast<std::size_t>(moduleRow) * modules; };
    // Here next is one past the current band. The step makes it the first row of the next band and
    // moves next beyond that; when next has reached modules, the loop ends.
    for (int32_t moduleRow = 0, next = 1; moduleRow < modules; moduleRow = next++) {
        const uint8_t* cellRow = cellsOf(moduleRow);
        // Module rows equal to this one (the quiet zone's, a finder's) make one band.
        while (next < modules && std::memcmp(cellsOf(next), cellRow, static_cast<std::size_t>(modules)) == 0) ++next;
        // Merge neighbouring modules of one colour into one run.
        int32_t column = 0;
        while (column < modules) {
            const bool isDark = cellRow[column] != 0;
            int32_t end = column + 1;
            while (end < modules && (cellRow[end] != 0) == isDark) ++end;
            const std::size_t offset = static_cast<std::size_t>(starts[column]) * 3;
            const std::size_t length = static_cast<std::size_t>(starts[end] - starts[column]) * 3;
            std::memcpy(row + offset, (isDark ? darkRow : lightRow) + offset, length);
            column = end;
        }
        // The grid is square, so the column starts serve as row starts as well. With side >=
        // modules each difference is at least 1, and the differences add up to side.
        sink(context, row, starts[next] - starts[moduleRow]);
    }
}

void Reduce(const uint8_t* cells, int32_t modules, int32_t side, TBgr dark, TBgr light, TScaledRowSink sink,
            void* context) {
    const std::size_t rowBytes = static_cast<std::size_t>(side) * 3;
    std::vector<int32_t> pixelOf(static_cast<std::size_t>(modules));
    // Five modules on 3 pixels land on 0, 0, 1, 1, 2. The values never fall and, as side <
    // modules, skip no pixel, so the loop below needs just one forward pass over the module rows.
    for (int32_t m = 0; m < modules; ++m) pixelOf[m] = static_cast<int32_t>(static_cast<int64_t>(m) * side / modules);
    std::vector<uint8_t> combined(rowBytes);
    int32_t moduleRow = 0;
    for (int32_t y = 0; y < side; ++y) {
        // All ones is neutral for AND: the first module on a pixel leaves its exact colour, and
        // later ones can only clear bits.
        std::memset(combined.data(), 0xFF, rowBytes);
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
        sink(context, combined.data(), 1);
    }
}

} // namespace

void ScaleModuleRows(const uint8_t* cells, int32_t modules, int32_t side, int32_t color, int32_t backgroundColor,
                     TScaledRowSink sink, void* context) {
    // An empty grid or picture makes no sink call; the check also keeps modules from being a zero
    // divisor further on.
    if (modules <= 0 || side <= 0) return;
    if (side >= modules)
        Enlarge(cells, modules, side, ToBgr(color), ToBgr(backgroundColor), sink, context);
    else
        Reduce(cells, modules, side, ToBgr(color), ToBgr(backgroundColor), sink, context);
}

void ScaleModules(const uint8_t* cells, int32_t modules, int32_t side, int32_t color, int32_t backgroundColor,
                  TPictureRows rows) {
    // The sink is a plain function pointer, so its lambda can capture nothing and this state
    // travels through context. Next carries on from one call to the next.
    struct TTarget {
        TPictureRows Rows;
        std::size_t RowBytes;
        int32_t Next;
    } target{rows, static_cast<std::size_t>(side > 0 ? side : 0) * 3, 0};
    ScaleModuleRows(
        cells, modules, side, color, backgroundColor,
        [](void* context, const uint8_t* bgr, int32_t count) {
            auto& t = *static_cast<TTarget*>(context);
            for (int32_t i = 0; i < count; ++i, ++t.Next)
                std::memcpy(t.Rows.TopRow + t.Rows.Step * t.Next, bgr, t.RowBytes);
        },
        &target);
}

} // namespace QRCodeGenerator
