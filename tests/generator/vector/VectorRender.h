#pragma once
// External renderers for the vector pictures, run in a temporary folder of
// their own: xmllint, rsvg-convert and Ghostscript. Each is looked up on the
// PATH; a missing one is reported, so that a test can skip with the reason.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ScratchFolder.h"

namespace TesseraTest {

// A rendering as RGB, top row first.
struct TRendering {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Rgb;
    uint32_t At(int32_t x, int32_t y) const; // 0x00BBGGRR
};

bool HasTool(const std::string& name);

class TToolFolder {
public:
    std::filesystem::path Write(const std::string& name, const std::string& bytes) const;
    // Runs command (a shell line) in the folder; returns its exit status and
    // puts standard output into output.
    int Run(const std::string& command, std::string& output) const;

    // rsvg-convert at the picture's own width and height.
    TRendering RenderSvg(const std::string& svg) const;
    // Ghostscript (png16m, EPSCrop) at dpi.
    TRendering RenderEps(const std::string& eps, int dpi) const;
    // xmllint --xpath of an expression that gives a string or number.
    std::string XPath(const std::string& svg, const std::string& expression) const;

private:
    TRendering ReadRendering(const std::filesystem::path& png) const;
    const TScratchFolder FFolder{"tessera-vector"};
};

// The texts zbar finds in a rendering.
std::vector<std::string> DecodeRendering(const TRendering& picture);

} // namespace TesseraTest
