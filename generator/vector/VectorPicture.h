#pragma once
// Vector pictures of a module grid: SVG 1.1 and EPS (PostScript level 2).
//
// The picture is the grid's whole extent, quiet zone included, drawn as one
// background rectangle and the dark modules as horizontal runs, merged per
// row, at integer module coordinates. A colour of alpha 0 is not drawn at
// all (no background, or no modules). Colours are taken as the PNG and BMP
// pictures take them: the bytes of 0x00BBGGRR, the top byte ignored (a
// system colour is not resolved there either).
//
// Output is ASCII with "\n" line ends, the same bytes on every platform and
// for every run (no dates, no locale), built in memory and handed to the
// stream in one write. The functions keep no state and may run on any thread.

#include <cstdint>
#include <string>

#include "foundation/streams/Stream.h"
#include "generator/QCodeGenerator.h"

namespace QRCodeGenerator {

struct TVectorPicture {
    int32_t Size = 200;                   // side in pixels (SVG) or points (EPS), 1 .. kMaxPictureSize
    int32_t Color = 0;                    // dark modules, 0x00BBGGRR
    int32_t BackgroundColor = 0x00FFFFFF; // light modules and the quiet zone
    uint8_t ColorAlpha = 255;             // opacity of the dark modules
    uint8_t BackgroundAlpha = 255;        // opacity of the background
    bool ModuleUnits = false;             // SVG: no width and height, the view box alone
};

// SVG: width and height Size (none with ModuleUnits), viewBox "0 0 Columns
// Rows" (one unit per module), a <rect> over the view box in BackgroundColor
// and one <path> of the dark modules stroked in Color, one unit wide: each
// run a horizontal line through the middle of its row ("M x y.5hw", later
// runs by the shorter of a relative or absolute move); no path when no module
// is dark. Colours in the shortest hex form; alpha 1 .. 254 as fill-opacity
// and stroke-opacity.
// EPS: BoundingBox 0 0 Size Size, the modules scaled onto it, the background
// and each run as rectfill, colours as setrgbcolor fractions of three decimals
// that map back to the exact bytes. PostScript has no transparency: alpha
// 1 .. 254 draws the colour opaque.
//
// Both raise EArgumentError, before anything is written, for Size outside
// 1 .. kMaxPictureSize, for a grid without modules (the message the PNG gives
// for it) and for a grid whose Cells do not hold Rows x Columns bytes.
std::string MakeSvg(const TModuleGrid& grid, const TVectorPicture& picture);
std::string MakeEps(const TModuleGrid& grid, const TVectorPicture& picture);

// The same text written to out with one WriteBuffer.
void WriteSvg(const TModuleGrid& grid, const TVectorPicture& picture, Varno::Common::Streams::TStream& out);
void WriteEps(const TModuleGrid& grid, const TVectorPicture& picture, Varno::Common::Streams::TStream& out);

} // namespace QRCodeGenerator
