/*
 * Makes synthetic pictures of symbols whose exact position is known, so that decoder tests have a
 * truth to compare with. An encoded grid is drawn through a placement, a 3x3 row-major matrix H
 * from module to picture coordinates, and the finder triple is worked out from that same matrix.
 * Drawing inverts H and asks for each pixel which module lies under it. Blur, noise, uneven light
 * and inversion then change the finished picture in place, so the order in which a test applies
 * them matters.
 */
#include "DecoderPictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>

#include "encoder/EncodeToGrid.h"

namespace Testing {

using Varno::Common::QRDecoder::TGreyView;
using Varno::Common::QRDecoder::TPointF;

// qrAuto is fixed here, so callers steer the result only through options; Dark and Side are filled
// in by the encoder.
TSymbolGrid EncodeSymbol(std::u16string_view text, const Varno::Common::QRCode::TSymbolOptions& options) {
    TSymbolGrid grid;
    Varno::Common::QRCode::EncodeToGrid(text, Varno::Common::QRCode::qrAuto, options, grid.Dark, grid.Side, nullptr);
    return grid;
}

// Mirrors about the main diagonal: module (x, y) moves to column y of row x. The top-left finder
// stays where it is and the other two change places.
TSymbolGrid Transposed(const TSymbolGrid& grid) {
    TSymbolGrid result{grid.Side, std::vector<uint8_t>(grid.Dark.size())};
    for (int32_t y = 0; y < grid.Side; ++y)
        for (int32_t x = 0; x < grid.Side; ++x) result.Dark[static_cast<size_t>(x * grid.Side + y)] = grid.At(x, y);
    return result;
}

// Both factors are widened before multiplying, so the pixel count is not computed in 32 bits.
TGreyPicture::TGreyPicture(int32_t width, int32_t height, uint8_t fill)
    : Width(width), Height(height), Pixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

// Borrows the pixels: the view holds a pointer into this picture, which must outlive it. Rows are
// packed, so the row step equals the width.
TGreyView TGreyPicture::View() const { return TGreyView{Pixels.data(), Width, Height, Width}; }

// Whole numbers are module corners, so the centre of module (x, y) is at x + 0.5, y + 0.5. The
// divisor w is 1 throughout for a similarity and varies over the symbol only in perspective.
TPointF TPlacement::Map(double moduleX, double moduleY) const {
    const double w = H[6] * moduleX + H[7] * moduleY + H[8];
    return TPointF{static_cast<float>((H[0] * moduleX + H[1] * moduleY + H[2]) / w),
                   static_cast<float>((H[3] * moduleX + H[4] * moduleY + H[5]) / w)};
}

TPlacement Similarity(int32_t side, double moduleSize, double angleDegrees, double centreX, double centreY) {
    const double angle = angleDegrees * std::numbers::pi / 180;
    const double c = std::cos(angle) * moduleSize, s = std::sin(angle) * moduleSize;
    const double half = side / 2.0;
    // Module (half, half) lands on the centre; x turns towards +y for a positive angle.
    return TPlacement{{c, -s, centreX - c * half + s * half, s, c, centreY - s * half - c * half, 0, 0, 1}};
}

// Corners go round the symbol as the images of (0, 0), (side, 0), (side, side), (0, side). For a
// parallelogram dx3 and dy3 are 0, so g and h vanish and the map is affine.
TPlacement Perspective(int32_t side, const std::array<TPointF, 4>& corners) {
    // The unit square onto the quadrilateral (Heckbert's closed form), then
    // module units scaled down to the unit square.
    const double x0 = corners[0].X, y0 = corners[0].Y, x1 = corners[1].X, y1 = corners[1].Y;
    const double x2 = corners[2].X, y2 = corners[2].Y, x3 = corners[3].X, y3 = corners[3].Y;
    const double dx1 = x1 - x2, dx2 = x3 - x2, dx3 = x0 - x1 + x2 - x3;
    const double dy1 = y1 - y2, dy2 = y3 - y2, dy3 = y0 - y1 + y2 - y3;
    const double det = dx1 * dy2 - dx2 * dy1;
    if (det == 0) throw std::invalid_argument("Perspective: the corners are collinear");
    const double g = (dx3 * dy2 - dx2 * dy3) / det, h = (dx1 * dy3 - dx3 * dy1) / det;
    const double a = x1 - x0 + g * x1, b = x3 - x0 + h * x3, d = y1 - y0 + g * y1, e = y3 - y0 + h * y3;
    const double unit = 1.0 / side;
    return TPlacement{{a * unit, b * unit, x0, d * unit, e * unit, y0, g * unit, h * unit, 1}};
}

// Module u lands where side - u did: with side 21, the left edge 0 goes to the old right edge 21.
TPlacement Mirrored(const TPlacement& placement, int32_t side) {
    // H times the flip (u, v) -> (side - u, v).
    const std::array<double, 9>& h = placement.H;
    return TPlacement{
        {-h[0], h[1], h[0] * side + h[2], -h[3], h[4], h[3] * side + h[5], -h[6], h[7], h[6] * side + h[8]}};
}

namespace {

// Adjugate over determinant; c0, c1 and c2 are the cofactors of the first row and serve both for
// the determinant and as the first column of the result.
std::array<double, 9> Inverse(const std::array<double, 9>& m) {
    const double c0 = m[4] * m[8] - m[5] * m[7], c1 = m[5] * m[6] - m[3] * m[8], c2 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c0 + m[1] * c1 + m[2] * c2;
    if (det == 0) throw std::invalid_argument("TPlacement: the map is singular");
    const double k = 1 / det;
    return {c0 * k, (m[2] * m[7] - m[1] * m[8]) * k, (m[1] * m[5] - m[2] * m[4]) * k,
            c1 * k, (m[0] * m[8] - m[2] * m[6]) * k, (m[2] * m[3] - m[0] * m[5]) * k,
            c2 * k, (m[1] * m[6] - m[0] * m[7]) * k, (m[0] * m[4] - m[1] * m[3]) * k};
}

// Rounds before clamping: -3.2 gives 0, 127.5 gives 128, 260 gives 255. The bounds are long
// because lround returns long and clamp needs one type.
uint8_t ClampByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

} // namespace

void DrawSymbol(TGreyPicture& picture, const TSymbolGrid& grid, const TPlacement& placement, const TDrawing& drawing) {
    const double low = -drawing.QuietZone, high = grid.Side + drawing.QuietZone;
    // The pixels the symbol with its quiet zone can touch: the box of its corners' images.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const auto& [u, v] : {std::pair{low, low}, {high, low}, {high, high}, {low, high}}) {
        const TPointF p = placement.Map(u, v);
        minX = std::min(minX, double(p.X)), maxX = std::max(maxX, double(p.X));
        minY = std::min(minY, double(p.Y)), maxY = std::max(maxY, double(p.Y));
    }
    // Clipped to the picture, with x1 and y1 exclusive. A symbol wholly outside leaves an empty
    // range and draws nothing.
    const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(minX)));
    const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(minY)));
    const int32_t x1 = std::min(picture.Width, static_cast<int32_t>(std::ceil(maxX)) + 1);
    const int32_t y1 = std::min(picture.Height, static_cast<int32_t>(std::ceil(maxY)) + 1);
    const std::array<double, 9> m = Inverse(placement.H);
    const int32_t n = std::max(1, drawing.Subsamples);
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            double sum = 0;
            for (int32_t sy = 0; sy < n; ++sy) {
                for (int32_t sx = 0; sx < n; ++sx) {
                    // Samples sit at the centres of an n by n subdivision: n = 3 takes 1/6, 1/2
                    // and 5/6 of the pixel.
                    const double px = x + (sx + 0.5) / n, py = y + (sy + 0.5) / n;
                    const double w = m[6] * px + m[7] * py + m[8];
                    const double u = (m[0] * px + m[1] * py + m[2]) / w, v = (m[3] * px + m[4] * py + m[5]) / w;
                    // Beyond the quiet zone the old pixel value is counted, so the border blends
                    // into the background. The negated form also sends NaN coordinates here,
                    // before any cast to an index.
                    if (!(u >= low && u < high && v >= low && v < high)) {
                        sum += picture.At(x, y);
                    } else {
                        // The sign tests must precede the casts: -0.5 truncates to 0 and would
                        // paint column 0 into the quiet zone.
                        const bool dark = u >= 0 && v >= 0 && u < grid.Side && v < grid.Side &&
                                          grid.At(static_cast<int32_t>(u), static_cast<int32_t>(v));
                        sum += dark ? drawing.Dark : drawing.Light;
                    }
                }
            }
            picture.At(x, y) = ClampByte(sum / (n * n));
        }
    }
}

Varno::Common::QRDecoder::TFinderTriple TrueFinders(int32_t side, const TPlacement& placement) {
    const auto at = [&](double mx, double my) {
        return Varno::Common::QRDecoder::TFinderPattern{placement.Map(mx, my),
                                                        static_cast<float>(ModuleSizeAt(placement, mx, my))};
    };
    // A finder is 7 modules wide, hence 3.5 from the edges; for side 21 the centres are 14 modules
    // apart.
    return {at(3.5, 3.5), at(side - 3.5, 3.5), at(3.5, side - 3.5)};
}

// Averages the lengths of a one-module step along x and along y. In perspective the result depends
// on the place, so each finder gets its own.
double ModuleSizeAt(const TPlacement& placement, double moduleX, double moduleY) {
    const TPointF p = placement.Map(moduleX, moduleY);
    const TPointF px = placement.Map(moduleX + 1, moduleY), py = placement.Map(moduleX, moduleY + 1);
    return (std::hypot(px.X - p.X, px.Y - p.Y) + std::hypot(py.X - p.X, py.Y - p.Y)) / 2;
}

void GaussianBlur(TGreyPicture& picture, double sigma) {
    if (sigma <= 0) return;
    // The kernel is cut at three sigma: 1.5 gives radius 5 and 11 weights. Dividing by their total
    // keeps flat areas at their value.
    const int32_t radius = static_cast<int32_t>(std::ceil(3 * sigma));
    std::vector<double> kernel(static_cast<size_t>(2 * radius + 1));
    double total = 0;
    for (int32_t i = -radius; i <= radius; ++i)
        total += kernel[static_cast<size_t>(i + radius)] = std::exp(-i * i / (2 * sigma * sigma));
    for (double& k : kernel) k /= total;
    const int32_t w = picture.Width, h = picture.Height;
    // The horizontal pass is kept unrounded in its own buffer, so the vertical pass can overwrite
    // the picture without reading blurred pixels back. Both passes repeat the border pixels
    // outwards.
    std::vector<double> rows(picture.Pixels.size());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            double sum = 0;
            for (int32_t i = -radius; i <= radius; ++i)
                sum += kernel[static_cast<size_t>(i + radius)] * picture.At(std::clamp(x + i, 0, w - 1), y);
            rows[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = sum;
        }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            double sum = 0;
            for (int32_t i = -radius; i <= radius; ++i)
                sum += kernel[static_cast<size_t>(i + radius)] *
                       rows[static_cast<size_t>(std::clamp(y + i, 0, h - 1)) * static_cast<size_t>(w) +
                            static_cast<size_t>(x)];
            picture.At(x, y) = ClampByte(sum);
        }
}

// The same seed repeats the same noise with the same standard library. On pixels at 0 or 255,
// clamping swallows the half of the noise that points outwards.
void AddNoise(TGreyPicture& picture, double sigma, uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, sigma);
    for (uint8_t& p : picture.Pixels) p = ClampByte(p + noise(random));
}

void UnevenLight(TGreyPicture& picture, double gainFrom, double gainTo, double offsetFrom, double offsetTo) {
    // Makes t run from 0 at the top-left pixel to 1 at the bottom-right; the minimum of 1 avoids
    // dividing by zero for a single pixel.
    const double span = std::max(1, picture.Width + picture.Height - 2);
    for (int32_t y = 0; y < picture.Height; ++y)
        for (int32_t x = 0; x < picture.Width; ++x) {
            const double t = (x + y) / span;
            const double gain = gainFrom + (gainTo - gainFrom) * t, offset = offsetFrom + (offsetTo - offsetFrom) * t;
            // Gain applies before offset: 200 with gain 0.5 and offset 20 becomes 120.
            picture.At(x, y) = ClampByte(picture.At(x, y) * gain + offset);
        }
}

void Invert(TGreyPicture& picture) {
    for (uint8_t& p : picture.Pixels) p = static_cast<uint8_t>(255 - p);
}

} // namespace Testing
