// SVG 1.1: one rect for the background, one path of the dark runs.

#include "foundation/streams/Stream.h"
#include "generator/vector/ModuleRuns.h"
#include "generator/vector/VectorPicture.h"

namespace QRCodeGenerator {

using namespace Vector;

namespace {

void AppendHexColor(std::string& text, int32_t color) {
    static constexpr char kHex[] = "0123456789abcdef";
    const TRgb rgb = ColorBytes(color);
    text += '#';
    for (const uint8_t byte : {rgb.Red, rgb.Green, rgb.Blue}) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
}

// Each run is a closed "h w v1 h-w z" from its top-left corner; after z the
// current point is that corner again, so the next run is a short relative move.
void AppendRuns(std::string& text, const std::vector<TRun>& runs) {
    int32_t x = 0, y = 0;
    bool first = true;
    for (const TRun& run : runs) {
        text += first ? 'M' : 'm';
        AppendInt(text, first ? run.Column : run.Column - x);
        text += ' ';
        AppendInt(text, first ? run.Row : run.Row - y);
        text += 'h';
        AppendInt(text, run.Length);
        text += "v1h-";
        AppendInt(text, run.Length);
        text += 'z';
        x = run.Column;
        y = run.Row;
        first = false;
    }
}

} // namespace

std::string MakeSvg(const TModuleGrid& grid, const TVectorPicture& picture) {
    CheckPicture(grid, picture);
    const std::vector<TRun> runs = DarkRuns(grid);
    std::string text;
    text.reserve(320 + runs.size() * 16);
    // crispEdges: abutting runs of neighbouring rows show no seam when scaled.
    text += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    AppendInt(text, picture.Size);
    text += "\" height=\"";
    AppendInt(text, picture.Size);
    text += "\" viewBox=\"0 0 ";
    AppendInt(text, grid.Columns);
    text += ' ';
    AppendInt(text, grid.Rows);
    text += "\" shape-rendering=\"crispEdges\">\n<rect width=\"";
    AppendInt(text, grid.Columns);
    text += "\" height=\"";
    AppendInt(text, grid.Rows);
    text += "\" fill=\"";
    AppendHexColor(text, picture.BackgroundColor);
    text += "\"/>\n";
    if (!runs.empty()) {
        text += "<path fill=\"";
        AppendHexColor(text, picture.Color);
        text += "\" d=\"";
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
