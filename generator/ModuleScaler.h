#pragma once
// Nearest-neighbour scaling of a square module grid straight into a picture of
// side x side pixels, three bytes per pixel (blue, green, red):
// - side >= modules: module m covers the pixels x with floor(x * modules / side) == m,
//   so every module is a rectangle of whole pixels, floor or ceil(side / modules)
//   wide and high, spread evenly; exact k x k for side = k * modules;
// - side < modules: module m falls on pixel floor(m * side / modules), and the
//   colours of the modules that share a pixel are combined by bitwise AND of
//   their colour bytes (dark on light: dark wins).
// Colours are 0x00BBGGRR; the top byte is ignored.

#include <cstddef>
#include <cstdint>

namespace QRCodeGenerator {

struct TPictureRows {
    uint8_t* TopRow;     // first pixel of the top picture row
    std::ptrdiff_t Step; // bytes from one picture row to the next one down (negative for bottom-up panes)
};

// Receives the scaled picture from the top, each distinct row once: bgr holds
// side pixels (side * 3 bytes, valid during the call), shown by count picture
// rows (1 or more) in a row. The counts add up to side.
using TScaledRowSink = void (*)(void* context, const uint8_t* bgr, int32_t count);

// cells: modules x modules bytes, row-major, non-zero = dark. The picture row
// by row, without a picture: a module row's pixel row once with its height
// (side >= modules), else every pixel row once.
void ScaleModuleRows(const uint8_t* cells, int32_t modules, int32_t side, int32_t color, int32_t backgroundColor,
                     TScaledRowSink sink, void* context);

// The same picture into rows: writes exactly side * 3 bytes of each of the
// side rows; row padding is left alone.
void ScaleModules(const uint8_t* cells, int32_t modules, int32_t side, int32_t color, int32_t backgroundColor,
                  TPictureRows rows);

} // namespace QRCodeGenerator
