// EPS (PostScript level 2): the module grid scaled onto a Size x Size
// bounding box, the background and every dark run as rectfill.

#include "foundation/streams/Stream.h"
#include "generator/vector/ModuleRuns.h"
#include "generator/vector/VectorPicture.h"

namespace QRCodeGenerator {

using namespace Vector;

namespace {

void AppendSetColor(std::string& text, int32_t color) {
    const TRgb rgb = ColorBytes(color);
    AppendFraction(text, rgb.Red);
    text += ' ';
    AppendFraction(text, rgb.Green);
    text += ' ';
    AppendFraction(text, rgb.Blue);
    text += " setrgbcolor\n";
}

} // namespace

std::string MakeEps(const TModuleGrid& grid, const TVectorPicture& picture) {
    CheckPicture(grid, picture);
    const std::vector<TRun> runs = DarkRuns(grid);
    std::string text;
    text.reserve(400 + runs.size() * 14);
    text += "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Tessera\n%%BoundingBox: 0 0 ";
    AppendInt(text, picture.Size);
    text += ' ';
    AppendInt(text, picture.Size);
    text += "\n%%LanguageLevel: 2\n%%EndComments\n";
    // Module units from the top-left corner: y grows downwards as row numbers do.
    text += "save\n/R{1 rectfill}bind def\n0 ";
    AppendInt(text, picture.Size);
    text += " translate ";
    AppendInt(text, picture.Size);
    text += ' ';
    AppendInt(text, grid.Columns);
    text += " div ";
    AppendInt(text, picture.Size);
    text += ' ';
    AppendInt(text, grid.Rows);
    text += " div neg scale\n";
    // No transparency in PostScript: a colour of alpha 0 is left out, any other drawn opaque.
    if (picture.BackgroundAlpha != 0) {
        AppendSetColor(text, picture.BackgroundColor);
        text += "0 0 ";
        AppendInt(text, grid.Columns);
        text += ' ';
        AppendInt(text, grid.Rows);
        text += " rectfill\n";
    }
    const size_t drawn = picture.ColorAlpha != 0 ? runs.size() : 0;
    if (drawn > 0) AppendSetColor(text, picture.Color);
    // One line per module row: "x y w R" for each of its runs.
    for (size_t i = 0; i < drawn; ++i) {
        const TRun& run = runs[i];
        AppendInt(text, run.Column);
        text += ' ';
        AppendInt(text, run.Row);
        text += ' ';
        AppendInt(text, run.Length);
        text += " R";
        text += i + 1 < runs.size() && runs[i + 1].Row == run.Row ? ' ' : '\n';
    }
    text += "restore\nshowpage\n%%EOF\n";
    return text;
}

void WriteEps(const TModuleGrid& grid, const TVectorPicture& picture, Varno::Common::Streams::TStream& out) {
    const std::string text = MakeEps(grid, picture);
    out.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

} // namespace QRCodeGenerator
