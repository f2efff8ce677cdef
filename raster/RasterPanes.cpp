// The derived panes: single channels, the transparency group and the
// hue/lightness/saturation group, the opacity switch, and the vertical flip.
// All per-pixel work runs as row operations, so tall pictures split over
// worker threads; each range writes its own rows of the target panes only.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "raster/Raster.h"

namespace Varno::Common::Raster {

namespace {

// Byte order of a stored pixel in the 24-bit BMP layout, so the members line up with pixel[0],
// pixel[1] and pixel[2].
struct TBgr {
    uint8_t B, G, R;
};

// Resolves the colour first, because a system colour carries an index rather than channel values.
// Red sits in the low byte of a TColor: 0x00FF8000 gives B 255, G 128, R 0.
TBgr Components(TColor color) noexcept {
    const TColor c = TRaster::ResolveColor(color);
    return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

bool Matches(const uint8_t* pixel, TBgr color) noexcept {
    return pixel[0] == color.B && pixel[1] == color.G && pixel[2] == color.R;
}

// Returning the value lets DeriveHLSRows store a channel and pass it on in one expression.
uint8_t Grey(uint8_t* pixel, uint8_t value) noexcept {
    pixel[0] = pixel[1] = pixel[2] = value;
    return value;
}

// Rounds to the nearest integer, halves to the even neighbour, into a byte.
uint8_t RoundByte(double value) noexcept {
    // Halves go to even only in the default floating-point rounding mode: 127.5 becomes 128 and
    // 126.5 becomes 126. The clamps below keep the cast in range when arithmetic lands slightly
    // outside 0 to 255.
    const double rounded = std::nearbyint(value);
    if (rounded <= 0) return 0;
    if (rounded >= 255) return 255;
    return static_cast<uint8_t>(rounded);
}

const TRowRange& Range(void* rowRange) noexcept { return *static_cast<const TRowRange*>(rowRange); }
// Valid only for operations started with the raster itself as Context. DeriveAlphaRows, MirrorRows
// and InvertRows get a struct there and must cast to that instead.
const TRaster& RasterOf(const TRowRange& range) noexcept { return *static_cast<const TRaster*>(range.Context); }
// Picture bytes of a row without its padding, unlike RowStride: a width of 5 gives 15 here and 16
// there.
size_t PixelBytes(const TRaster& raster) noexcept { return 3 * static_cast<size_t>(raster.GetWidth()); }

void SplitRows(void* rowRange) {
    const TRowRange& range = Range(rowRange);
    const TRaster& raster = RasterOf(range);
    const size_t bytes = PixelBytes(raster);
    for (int32_t row = range.FirstRow; row <= range.LastRow; ++row) {
        const uint8_t* rgb = raster.PaneRow(rpRGB, row);
        uint8_t* r = raster.PaneRow(rpR, row);
        uint8_t* g = raster.PaneRow(rpG, row);
        uint8_t* b = raster.PaneRow(rpB, row);
        for (size_t i = 0; i < bytes; i += 3) {
            Grey(b + i, rgb[i]);
            Grey(g + i, rgb[i + 1]);
            Grey(r + i, rgb[i + 2]);
        }
    }
}

// Context of DeriveAlphaRows.
struct TAlphaSource {
    const TRaster* Raster;
    bool Assigned;
    TBgr Transparent;
};

// Opacity 0 where the colour is the assigned transparent colour, else 255.
void DeriveAlphaRows(void* rowRange) {
    const TRowRange& range = Range(rowRange);
    const auto& source = *static_cast<const TAlphaSource*>(range.Context);
    const TRaster& raster = *source.Raster;
    const size_t bytes = PixelBytes(raster);
    for (int32_t row = range.FirstRow; row <= range.LastRow; ++row) {
        const uint8_t* rgb = raster.PaneRow(rpRGB, row);
        uint8_t* alpha = raster.PaneRow(rpAlpha, row);
        for (size_t i = 0; i < bytes; i += 3)
            Grey(alpha + i, source.Assigned && Matches(rgb + i, source.Transparent) ? 0 : 255);
    }
}

// Context: the raster. The default colour where the picture has it, black elsewhere.
void DeriveBethaRows(void* rowRange) {
    const TRowRange& range = Range(rowRange);
    const TRaster& raster = RasterOf(range);
    const size_t bytes = PixelBytes(raster);
    const TBgr background = Components(raster.GetDefaultColor());
    for (int32_t row = range.FirstRow; row <= range.LastRow; ++row) {
        const uint8_t* rgb = raster.PaneRow(rpRGB, row);
        uint8_t* betha = raster.PaneRow(rpBetha, row);
        for (size_t i = 0; i < bytes; i += 3) {
            // The comparison is exact on all three channels. With a default colour of black both
            // outcomes write black, so the whole pane is black.
            const bool match = Matches(rgb + i, background);
            betha[i] = match ? background.B : 0;
            betha[i + 1] = match ? background.G : 0;
            betha[i + 2] = match ? background.R : 0;
        }
    }
}

void DeriveHLSRows(void* rowRange) {
    const TRowRange& range = Range(rowRange);
    const TRaster& raster = RasterOf(range);
    const size_t bytes = PixelBytes(raster);
    for (int32_t row = range.FirstRow; row <= range.LastRow; ++row) {
        const uint8_t* rgb = raster.PaneRow(rpRGB, row);
        uint8_t* hls = raster.PaneRow(rpHLS, row);
        uint8_t* h = raster.PaneRow(rpH, row);
        uint8_t* l = raster.PaneRow(rpL, row);
        uint8_t* s = raster.PaneRow(rpS, row);
        for (size_t i = 0; i < bytes; i += 3) {
            uint8_t hue, lightness, saturation;
            TRaster::RGBToHLS(rgb[i + 2], rgb[i + 1], rgb[i], hue, lightness, saturation);
            // Converts back from the rounded bytes, not from the exact hue, so rpHLS shows what
            // rpH, rpL and rpS can reproduce and may differ slightly from rpRGB.
            TRaster::HLSToRGB(Grey(h + i, hue), Grey(l + i, lightness), Grey(s + i, saturation), hls[i + 2], hls[i + 1],
                              hls[i]);
        }
    }
}

// Context: TPaneRows. Rows R and Height - 1 - R exchange their whole stored rows.
void MirrorRows(void* rowRange) {
    const TRowRange& range = Range(rowRange);
    const auto& target = *static_cast<const TRaster::TPaneRows*>(range.Context);
    const TRaster& raster = *target.Raster;
    const auto stride = static_cast<size_t>(raster.RowStride());
    // One buffer for each range, so ranges running at the same time do not share it. A failed
    // allocation reaches the caller through ForRowRanges.
    std::vector<uint8_t> buffer(stride);
    for (int32_t row = range.FirstRow; row <= range.LastRow; ++row) {
        uint8_t* upper = raster.PaneRow(target.Pane, row);
        uint8_t* lower = raster.PaneRow(target.Pane, raster.GetHeight() - 1 - row);
        std::memcpy(buffer.data(), upper, stride);
        std::memcpy(upper, lower, stride);
        std::memcpy(lower, buffer.data(), stride);
    }
}

// One colour channel as a function of hue angle x in degrees: it climbs from m1 to m2 up to 60,
// holds m2 up to 180, falls back to m1 at 240 and stays there. HLSToRGB passes angles from -120 to
// 480, so a single turn of 360 is enough to wrap them.
double Channel(double m1, double m2, double x) noexcept {
    if (x > 360)
        x -= 360;
    else if (x < 0)
        x += 360;
    if (x < 60) return m1 + (m2 - m1) * x / 60;
    if (x < 180) return m2;
    if (x < 240) return m1 + (m2 - m1) * (240 - x) / 60;
    return m1;
}

} // namespace

void TRaster::RunRows(void (*operation)(void*), TRasterPane pane) {
    // A local context is enough because ForRowRanges joins its workers before it returns.
    TPaneRows target{this, pane};
    ForRowRanges(operation, &target, FHeight);
}

// The colour pane must exist already, since the rows read it; both callers make sure of that. An
// existing rpAlpha is replaced.
void TRaster::DeriveAlpha() {
    // Assigned, the transparent colour is the stored one: reading it touches no pane.
    TAlphaSource source{this, FTransparentColorAssigned,
                        FTransparentColorAssigned ? Components(FTransparentColor) : TBgr{}};
    InitPane(rpAlpha);
    ForRowRanges(&DeriveAlphaRows, &source, FHeight);
}

void TRaster::InvertRows(void* rowRange) {
    const TRowRange& range = Range(rowRange);
    const auto& target = *static_cast<const TPaneRows*>(range.Context);
    const size_t bytes = PixelBytes(*target.Raster);
    for (int32_t row = range.FirstRow; row <= range.LastRow; ++row) {
        uint8_t* pixels = target.Raster->PaneRow(target.Pane, row);
        // Inverting twice restores the pane.
        for (size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<uint8_t>(255 - pixels[i]);
    }
}

// All four panes must exist. On unedited channel panes this undoes SplitRGBPanes exactly, as (v +
// v + v) / 3 is v; otherwise the division drops the fraction, so 10, 20 and 31 give 20.
void TRaster::MergeRows(void* rowRange) {
    const TRowRange& range = Range(rowRange);
    const TRaster& raster = RasterOf(range);
    const size_t bytes = PixelBytes(raster);
    for (int32_t row = range.FirstRow; row <= range.LastRow; ++row) {
        uint8_t* rgb = raster.PaneRow(rpRGB, row);
        const uint8_t* r = raster.PaneRow(rpR, row);
        const uint8_t* g = raster.PaneRow(rpG, row);
        const uint8_t* b = raster.PaneRow(rpB, row);
        for (size_t i = 0; i < bytes; i += 3) {
            rgb[i] = static_cast<uint8_t>((b[i] + b[i + 1] + b[i + 2]) / 3);
            rgb[i + 1] = static_cast<uint8_t>((g[i] + g[i + 1] + g[i + 2]) / 3);
            rgb[i + 2] = static_cast<uint8_t>((r[i] + r[i + 1] + r[i + 2]) / 3);
        }
    }
}

void TRaster::CreatePaneGroup(TRasterPane Pane) {
    switch (Pane) {
    case rpR:
    case rpG:
    case rpB: SplitRGBPanes(); break;
    case rpAlphaBetha:
    case rpAlpha:
    case rpBetha: CreateAlphaBethaPanes(); break;
    case rpHLS:
    case rpH:
    case rpL:
    case rpS: CreateHLSPanes(); break;
    // A pane outside the derived groups has no source to be computed from, so it starts as a blank
    // pane in the default colour.
    default: InitPane(Pane); break;
    }
}

void TRaster::SplitRGBPanes() {
    if (!HasImage()) return;
    if (FPanes[rpRGB] == nullptr) InitPane(rpRGB);
    // Existing channel panes are replaced too, so edits made to them are lost unless MergeRows ran
    // before.
    for (TRasterPane pane : {rpR, rpG, rpB}) InitPane(pane);
    ForRowRanges(&SplitRows, this, FHeight);
}

void TRaster::CreateAlphaBethaPanes() {
    if (!HasImage()) return;
    if (FPanes[rpRGB] == nullptr) InitPane(rpRGB);
    if (FPanes[rpAlphaBetha] == nullptr) InitPane(rpAlphaBetha);
    if (FPanes[rpAlpha] == nullptr) DeriveAlpha();
    if (FPanes[rpBetha] == nullptr) {
        InitPane(rpBetha);
        ForRowRanges(&DeriveBethaRows, this, FHeight);
    }
    // Must come last, as it reads the colour, opacity and background panes prepared above. It runs
    // even when all of them existed, which brings the composition up to date after edits.
    ForRowRanges(&TRaster::ComposeRows, this, FHeight);
}

void TRaster::SetHasAlpha(bool value) {
    if (!value) {
        // The composition goes with its opacity, so the colour pane stands for the picture again.
        for (TRasterPane pane : {rpAlpha, rpBetha, rpAlphaBetha}) ReleasePane(pane);
        return;
    }
    if (FPanes[rpAlpha] != nullptr || !HasImage()) return;
    if (FPanes[rpRGB] == nullptr) InitPane(rpRGB);
    // Makes only the opacity pane; rpBetha and rpAlphaBetha follow when CreateAlphaBethaPanes is
    // next needed.
    DeriveAlpha();
}

void TRaster::CreateHLSPanes() {
    if (!HasImage()) return;
    if (FPanes[rpRGB] == nullptr) InitPane(rpRGB);
    for (TRasterPane pane : {rpHLS, rpH, rpL, rpS}) InitPane(pane);
    ForRowRanges(&DeriveHLSRows, this, FHeight);
}

void TRaster::FlipVertical() {
    for (int32_t slot = 0; slot < kPaneCount; ++slot) {
        const auto pane = static_cast<TRasterPane>(slot);
        if (GetPane(pane) == nullptr) continue;
        TPaneRows target{this, pane};
        // Half the rows, because each step swaps a pair; going over all of them would swap every
        // pair back, and two ranges could touch the same rows. With a height of 5, rows 0 and 4
        // and rows 1 and 3 trade places while row 2 stays.
        ForRowRanges(&MirrorRows, &target, FHeight / 2);
    }
}

// Example: R 255, G 128, B 0 has max + min = 255, so L is 127.5, rounded to 128, and S is 255. Red
// is the maximum, so the hue is about 390.1, wrapped to 30.1 degrees and stored as 21.
void TRaster::RGBToHLS(uint8_t R, uint8_t G, uint8_t B, uint8_t& H, uint8_t& L, uint8_t& S) noexcept {
    const int32_t max = std::max({R, G, B});
    const int32_t min = std::min({R, G, B});
    const double m = max + min;
    double hue = 0;
    double saturation = 0;
    // Grey keeps hue and saturation 0. Beyond this test max + min lies strictly between 0 and 510,
    // so none of the divisions can be by zero.
    if (max != min) {
        const double d = max - min;
        saturation = m / 510 <= 0.5 ? d / m : d / (510 - m);
        const double rc = (max - R) / d;
        const double gc = (max - G) / d;
        const double bc = (max - B) / d;
        // Tested in this order; a later match replaces an earlier one.
        if (R == max) hue = (bc + 6 - gc) * 60;
        if (G == max) hue = (rc + 2 - bc) * 60;
        if (B == max) hue = (gc + 4 - rc) * 60;
        // Exactly 360 is kept, so pure red is stored as hue 255, not 0. HLSToRGB turns 255 back
        // into 360 degrees, which gives red again.
        if (hue > 360) hue -= 360;
    }
    H = RoundByte(hue * 255 / 360);
    L = RoundByte(m / 510 * 255);
    S = RoundByte(saturation * 255);
}

// Byte rounding makes the round trip inexact: H 21, L 128, S 255, taken from 255, 128, 0, comes
// back as 255, 127, 1.
void TRaster::HLSToRGB(uint8_t H, uint8_t L, uint8_t S, uint8_t& R, uint8_t& G, uint8_t& B) noexcept {
    const double s = S / 255.0;
    if (s == 0) {
        R = G = B = L;
        return;
    }
    const double l = L / 255.0;
    // m2 is the highest and m1 the lowest channel level, placed evenly around the lightness. The
    // two formulas meet at 0.5 and keep m2 from exceeding 1.
    const double m2 = l <= 0.5 ? l + l * s : l + s - l * s;
    const double m1 = 2 * l - m2;
    const double h = (H * 360) / 255.0;
    // The channels read the same curve a third of a turn apart.
    R = RoundByte(Channel(m1, m2, h + 120) * 255);
    G = RoundByte(Channel(m1, m2, h) * 255);
    B = RoundByte(Channel(m1, m2, h - 120) * 255);
}

} // namespace Varno::Common::Raster
