/*
 * Turns SVG and EPS text into RGB pixels, or into XPath answers, by running command-line tools, so
 * that tests can check the vector pictures. Each call writes its input under a fixed name into the
 * object's scratch folder, runs a shell line there and takes the PNG or the printed text back.
 * DecodeRendering then hands such pixels to the QR reader as grey. A tool that fails ends in a
 * std::runtime_error with its output, and a later call of the same kind overwrites the earlier
 * files.
 */
#include "VectorRender.h"

#include <stdexcept>

#include "ChildProcess.h"
#include "FileText.h"
#include "PngDecode.h"
#include "QrDecode.h"

namespace TesseraTest {

namespace fs = std::filesystem;

uint32_t TRendering::At(int32_t x, int32_t y) const {
    // There is no range check: x and y must lie inside the picture. At width 10, pixel (2, 1)
    // starts at byte 3 * 12 = 36.
    const size_t at = 3 * (static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x));
    return Rgb[at] | Rgb[at + 1] << 8 | static_cast<uint32_t>(Rgb[at + 2]) << 16;
}

bool HasTool(const std::string& name) { return RunShell("command -v " + name).ExitCode == 0; }

fs::path TToolFolder::Write(const std::string& name, const std::string& bytes) const {
    const fs::path path = FFolder / name;
    WriteFile(path, bytes);
    return path;
}

int TToolFolder::Run(const std::string& command, std::string& output) const {
    TChildStart start;
    start.Folder = FFolder.Path();
    const TChildRun run = RunShell(command, start);
    output = run.Out;
    return run.ExitCode;
}

TRendering TToolFolder::ReadRendering(const fs::path& png) const {
    const Testing::TDecodedPng decoded = Testing::DecodePng(ReadBytes(png));
    if (!decoded.Ok) throw std::runtime_error("rendering " + png.string() + ": " + decoded.Error);
    TRendering rendering;
    rendering.Width = static_cast<int32_t>(decoded.Width);
    rendering.Height = static_cast<int32_t>(decoded.Height);
    const size_t pixels = static_cast<size_t>(decoded.Width) * decoded.Height;
    rendering.Rgb.resize(3 * pixels);
    // The source steps by its own channel count, so alpha is dropped: with 4 channels, pixel 2
    // moves from byte 8 to byte 6.
    for (size_t i = 0; i < pixels; ++i)
        for (size_t c = 0; c < 3; ++c)
            rendering.Rgb[3 * i + c] = decoded.Pixels[static_cast<size_t>(decoded.Channels) * i + c];
    return rendering;
}

TRendering TToolFolder::RenderSvg(const std::string& svg) const {
    Write("picture.svg", svg);
    std::string output;
    if (Run("rsvg-convert -f png -o picture.png picture.svg 2>&1", output) != 0)
        throw std::runtime_error("rsvg-convert failed: " + output);
    return ReadRendering(FFolder / "picture.png");
}

TRendering TToolFolder::RenderEps(const std::string& eps, int dpi) const {
    Write("picture.eps", eps);
    std::string output;
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -dEPSCrop -r" + std::to_string(dpi) +
                                " -sOutputFile=picture-eps.png picture.eps 2>&1";
    // A run with -q prints nothing when all is well, so text fails it even with exit status 0.
    if (Run(command, output) != 0 || !output.empty()) throw std::runtime_error("gs failed: " + output);
    return ReadRendering(FFolder / "picture-eps.png");
}

std::string TToolFolder::XPath(const std::string& svg, const std::string& expression) const {
    Write("query.svg", svg);
    std::string output;
    if (Run("xmllint --xpath '" + expression + "' query.svg 2>&1", output) != 0)
        throw std::runtime_error("xmllint --xpath " + expression + ": " + output);
    return output;
}

std::vector<std::string> DecodeRendering(const TRendering& picture) {
    std::vector<uint8_t> grey(static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height));
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<uint8_t>((picture.Rgb[3 * i] + picture.Rgb[3 * i + 1] + picture.Rgb[3 * i + 2]) / 3);
    return Testing::DecodeQr(picture.Width, picture.Height, grey);
}

} // namespace TesseraTest
