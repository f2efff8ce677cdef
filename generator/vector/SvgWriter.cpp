// SVG 1.1: one rect for the background, one stroked path of the dark runs.

#include "foundation/streams/Stream.h"
#include "generator/vector/ModuleRuns.h"
#include "generator/vector/VectorPicture.h"

namespace QRCodeGenerator {

using namespace Vector;

namespace {

// "#rgb" where each byte repeats its digit, else "#rrggbb".
void AppendHexColor(std::string& text, int32_t color) {
    static constexpr char kHex[] = "0123456789abcdef";
    const TRgb rgb = ColorBytes(color);
    const uint8_t bytes[3] = {rgb.Red, rgb.Green, rgb.Blue};
    const bool shorthand =
        (bytes[0] >> 4) == (bytes[0] & 15) && (bytes[1] >> 4) == (bytes[1] & 15) && (bytes[2] >> 4) == (bytes[2] & 15);
    text += '#';
    for (const uint8_t byte : bytes) {
        text += kHex[byte >> 4];
        if (!shorthand) text += kHex[byte & 15];
    }
}

void AppendPaint(std::string& text, const char* paint, int32_t color, uint8_t alpha) {
    text += ' ';
    text += paint;
    text += "=\"";
    AppendHexColor(text, color);
    text += '"';
    if (alpha == 255) return;
    text += ' ';
    text += paint;
    text += "-opacity=\"";
    AppendFraction(text, alpha);
    text += '"';
}

// A line one unit wide through the middle of each run's row: after "h w" the
// current point is the run's right end, from where the next run is a short
// relative move (or an absolute one, when that is shorter).
void AppendRuns(std::string& text, const std::vector<TRun>& runs) {
    int64_t x = 0, y = 0;
    bool first = true;
    std::string relative, absolute;
    for (const TRun& run : runs) {
        absolute.clear();
        absolute += 'M';
        AppendInt(absolute, run.Column);
        absolute += ' ';
        if (run.Row > 0) AppendInt(absolute, run.Row); // ".5" for row 0
        absolute += ".5";
        if (first) {
            text += absolute;
        } else {
            relative.clear();
            relative += 'm';
            AppendInt(relative, run.Column - x);
            relative += ' ';
            AppendInt(relative, run.Row - y);
            text += relative.size() < absolute.size() ? relative : absolute;
        }
        text += 'h';
        AppendInt(text, run.Length);
        x = run.Column + int64_t{run.Length};
        y = run.Row;
        first = false;
    }
}

} // namespace

std::string MakeSvg(const TModuleGrid& grid, const TVectorPicture& picture) {
    CheckPicture(grid, picture);
    const std::vector<TRun> runs = DarkRuns(grid);
    std::string text;
    text.reserve(320 + runs.size() * 10);
    // SVG 1.1 fixes the version attribute; the namespace alone says what the file is.
    text += "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    if (!picture.ModuleUnits) {
        text += " width=\"";
        AppendInt(text, picture.Size);
        text += "\" height=\"";
        AppendInt(text, picture.Size);
        text += '"';
    }
    text += " viewBox=\"0 0 ";
    AppendInt(text, grid.Columns);
    text += ' ';
    AppendInt(text, grid.Rows);
    // crispEdges: abutting runs of neighbouring rows show no seam when scaled.
    text += "\" shape-rendering=\"crispEdges\">\n";
    if (picture.BackgroundAlpha != 0) {
        text += "<rect width=\"";
        AppendInt(text, grid.Columns);
        text += "\" height=\"";
        AppendInt(text, grid.Rows);
        text += '"';
        AppendPaint(text, "fill", picture.BackgroundColor, picture.BackgroundAlpha);
        text += "/>\n";
    }
    if (!runs.empty() && picture.ColorAlpha != 0) {
        text += "<path";
        AppendPaint(text, "stroke", picture.Color, picture.ColorAlpha);
        text += " d=\"";
        AppendRuns(text, runs);
        text += "\"/>\n";
    }
    text += "</svg>\n";
    return text;
}

void WriteSvg(const TModuleGrid& grid, const TVectorPicture& picture, Varno::Common::Streams::TStream& out) {
    const std::string text = MakeSvg(grid, picture);
    out.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

} // namespace QRCodeGenerator
