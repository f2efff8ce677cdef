/*
 * Turns the converter's arguments into a TConvertOptions or a TUsageError. ParseOptions walks the
 * arguments and calls back for each option and operand; the checks that need the whole line, such
 * as the operand count and the output format, follow once it returns. Pane names are looked up in
 * one table, which ParsePaneName also serves to outside callers.
 */
#include "ConvertOptions.h"

#include <algorithm>
#include <cctype>

#include "CommandLine.h"

namespace Tessera::Tool::Convert {

using Varno::Common::Raster::TRasterPane;

namespace {

struct TPaneName {
    const char* Name;
    TRasterPane Pane;
};

// The names must be lower case, since ParsePaneName lowers its input before comparing. The message
// in SetPane and the usage text repeat this list, so a new pane has to be added in all three
// places.
constexpr TPaneName kPaneNames[] = {
    {"rgb", Varno::Common::Raster::rpRGB},
    {"r", Varno::Common::Raster::rpR},
    {"g", Varno::Common::Raster::rpG},
    {"b", Varno::Common::Raster::rpB},
    {"alpha", Varno::Common::Raster::rpAlpha},
    {"betha", Varno::Common::Raster::rpBetha},
    {"alphabetha", Varno::Common::Raster::rpAlphaBetha},
    {"hls", Varno::Common::Raster::rpHLS},
    {"h", Varno::Common::Raster::rpH},
    {"l", Varno::Common::Raster::rpL},
    {"s", Varno::Common::Raster::rpS},
};

enum class TOptionId { Pane, Flip, Help };

// Each row gives the long name, the short letter (0 for none), whether a value follows, and the id
// that the switch in ParseConvertCommandLine acts on.
constexpr TOptionSpec<TOptionId> kOptions[] = {
    {"pane", 0, true, TOptionId::Pane},
    {"flip", 0, false, TOptionId::Flip},
    {"help", 'h', false, TOptionId::Help},
};

// A repeated --pane overwrites the earlier one, so the last valid name counts.
void SetPane(TConvertOptions& options, const std::string& value) {
    options.Pane = ParsePaneName(value);
    if (!options.Pane)
        throw TUsageError("invalid pane '" + value + "' (rgb, r, g, b, alpha, betha, alphabetha, hls, h, l or s)");
}

// A third operand is refused while the line is still being parsed, so it is an error even beside
// --help.
void AddOperand(std::vector<std::string>& operands, const std::string& operand) {
    if (operands.size() == 2) throw TUsageError("unexpected operand '" + operand + "' (give IN and OUT only)");
    operands.push_back(operand);
}

} // namespace

// Only a whole name matches: "RGB" becomes "rgb" and gives rpRGB, while "alph" gives nullopt.
std::optional<TRasterPane> ParsePaneName(const std::string& name) {
    std::string lower = name;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const TPaneName& entry : kPaneNames)
        if (lower == entry.Name) return entry.Pane;
    return std::nullopt;
}

TConvertOptions ParseConvertCommandLine(const std::vector<std::string>& arguments) {
    TConvertOptions options;
    std::vector<std::string> operands;
    ParseOptions<TOptionId>(
        kOptions, arguments,
        [&](const TOptionSpec<TOptionId>& option, const std::string&, const std::string& value) {
            switch (option.Id) {
            case TOptionId::Pane: SetPane(options, value); break;
            case TOptionId::Flip: options.Flip = true; break;
            case TOptionId::Help: options.Help = true; break;
            }
        },
        [&](const std::string& operand) { AddOperand(operands, operand); });
    // Help returns before the operand check, so Input, Output and Format may be unset and the
    // caller must test Help first.
    if (options.Help) return options;
    if (operands.size() != 2) throw TUsageError("give the picture to read (IN) and the file to write (OUT)");
    // Operands keep their order on the line, whatever options stand between them: "a.gif --flip
    // b.png" reads a.gif and writes b.png.
    options.Input = operands[0];
    options.Output = operands[1];
    // An empty optional equals neither type, so a name without a known extension ends in the same
    // error as one for another output type.
    const std::optional<TOutputType> type = TypeFromFileName(options.Output);
    if (type == TOutputType::Png)
        options.Format = TPictureFormat::Png;
    else if (type == TOutputType::Bmp)
        options.Format = TPictureFormat::Bmp;
    else
        throw TUsageError("OUT must end in .png or .bmp: '" + options.Output + "'");
    return options;
}

const char* ConvertUsageText() {
    return "Usage: tessera-convert [OPTIONS] IN OUT\n"
           "Read the picture IN (icon, GIF, TIFF, WebP, BMP, PNG or JPEG) and write it to OUT\n"
           "as PNG or BMP, as OUT's extension says.\n"
           "\n"
           "      --pane NAME   write this pane instead of the picture: rgb (the colours\n"
           "                    without opacity), r, g, b (one channel as grey), alpha\n"
           "                    (opacity as grey), betha (the background), alphabetha (the\n"
           "                    picture over its background), hls (the colours after a\n"
           "                    hue/lightness/saturation round trip), h, l, s\n"
           "      --flip        mirror the picture top to bottom first\n"
           "  -h, --help        show this help and exit\n"
           "\n"
           "Notes of a picture that could be read only in part go to standard error.\n"
           "Exit status: 0 on success, 1 when IN cannot be read or OUT cannot be written,\n"
           "2 for a wrong command line.\n";
}

} // namespace Tessera::Tool::Convert
