#pragma once
// Pictures of the encoder's symbols, made at test time, for the decoder's
// tests: a symbol drawn at any scale, angle or perspective (by inverse mapping
// with area coverage, so that edges are grey as a camera sees them), then the
// ills of real pictures applied to the whole picture: blur, noise, uneven
// light, low contrast, inversion. Every random choice takes a seed.
//
// Coordinates: a symbol's modules span 0 .. Side in module units (module
// (x, y) covers x .. x + 1), the quiet zone lies outside that square; picture
// pixel (x, y) covers x .. x + 1 as in decoder/DecoderTypes.h.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "decoder/DecoderTypes.h"
#include "decoder/QRDecoder.h"
#include "encoder/SymbolOptions.h"

namespace Testing {

// A symbol's modules: Side x Side, row-major, 1 dark (no quiet zone).
struct TSymbolGrid {
    int32_t Side = 0;
    std::vector<uint8_t> Dark;
    bool At(int32_t x, int32_t y) const noexcept { return Dark[static_cast<size_t>(y * Side + x)] != 0; }
};

// The encoder's symbol of a text (in the smallest mode that holds it) under
// the options: version, level and mask as they say.
TSymbolGrid EncodeSymbol(std::u16string_view text, const Varno::Common::QRCode::TSymbolOptions& options = {});
// The grid read in the other sense (row and column swapped): what a reader
// sees of a symbol printed mirrored.
TSymbolGrid Transposed(const TSymbolGrid& grid);

// An 8-bit grey picture, 0 black, 255 white, Width bytes per row.
struct TGreyPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Pixels;

    TGreyPicture() = default;
    TGreyPicture(int32_t width, int32_t height, uint8_t fill = 255);
    uint8_t& At(int32_t x, int32_t y) {
        return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
    }
    uint8_t At(int32_t x, int32_t y) const {
        return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
    }
    Varno::Common::QRDecoder::TGreyView View() const;
};

// Where a symbol lies in a picture: the projective map from module
// coordinates to picture pixels (row-major 3 x 3, homogeneous).
struct TPlacement {
    std::array<double, 9> H{1, 0, 0, 0, 1, 0, 0, 0, 1};
    Varno::Common::QRDecoder::TPointF Map(double moduleX, double moduleY) const;
};

// Upright or turned by angleDegrees (clockwise on screen, y down) about the
// symbol's centre, which lands on (centreX, centreY); moduleSize pixels per module.
TPlacement Similarity(int32_t side, double moduleSize, double angleDegrees, double centreX, double centreY);
// The symbol's corners (0, 0), (side, 0), (side, side), (0, side) onto the
// four given picture points, in that order.
TPlacement Perspective(int32_t side, const std::array<Varno::Common::QRDecoder::TPointF, 4>& corners);

// The same placement seen in a mirror: module column u drawn where column
// side - u was, so that the picture shows the symbol flipped left to right.
TPlacement Mirrored(const TPlacement& placement, int32_t side);

struct TDrawing {
    uint8_t Dark = 0;
    uint8_t Light = 255;
    int32_t QuietZone = 4;  // modules of Light around the symbol
    int32_t Subsamples = 4; // per pixel and axis, for the area coverage of edges
};

// Draws the grid (and its quiet zone) into the picture where the placement
// puts it; pixels it does not cover keep their value, pixels on its border
// mix by the share they cover.
void DrawSymbol(TGreyPicture& picture, const TSymbolGrid& grid, const TPlacement& placement,
                const TDrawing& drawing = {});

// The three finder patterns of a drawn symbol as they truly are: centres
// and module sizes in picture pixels, named by the grid's corners.
Varno::Common::QRDecoder::TFinderTriple TrueFinders(int32_t side, const TPlacement& placement);
// The picture length of one module at a module position, the mean of its two
// sides there (the module size under perspective).
double ModuleSizeAt(const TPlacement& placement, double moduleX, double moduleY);

// Ills applied to a whole picture.
void GaussianBlur(TGreyPicture& picture, double sigma);
// Gaussian noise of the standard deviation, from a fixed seed; clamped to 0 .. 255.
void AddNoise(TGreyPicture& picture, double sigma, uint32_t seed);
// Light that falls off across the picture: each pixel p becomes
// p * gain + offset, with gain going linearly from gainFrom at (0, 0) to
// gainTo at the opposite corner, and offset likewise.
void UnevenLight(TGreyPicture& picture, double gainFrom, double gainTo, double offsetFrom = 0, double offsetTo = 0);
void Invert(TGreyPicture& picture);

} // namespace Testing
