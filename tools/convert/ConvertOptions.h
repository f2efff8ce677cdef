#pragma once
// The command line of tessera-convert: IN OUT [--pane NAME] [--flip], options
// and the two file operands in any order, "--" ending the options. OUT's
// extension (.png or .bmp) chooses the picture format written.

#include <optional>
#include <string>
#include <vector>

#include "raster/RasterTypes.h"

namespace Tessera::Tool::Convert {

enum class TPictureFormat { Png, Bmp };

struct TConvertOptions {
    std::string Input;  // IN, UTF-8
    std::string Output; // OUT, UTF-8
    TPictureFormat Format = TPictureFormat::Png;
    // --pane: write this pane instead of the picture.
    std::optional<Varno::Common::Raster::TRasterPane> Pane;
    bool Flip = false; // --flip: mirror top to bottom first
    bool Help = false;
};

// arguments: the command line without the program name. Raises TUsageError
// for a wrong command line; with --help, IN and OUT may be missing.
TConvertOptions ParseConvertCommandLine(const std::vector<std::string>& arguments);

// rgb, r, g, b, alpha, betha, alphabetha, hls, h, l, s (any case).
std::optional<Varno::Common::Raster::TRasterPane> ParsePaneName(const std::string& name);

const char* ConvertUsageText();

} // namespace Tessera::Tool::Convert
