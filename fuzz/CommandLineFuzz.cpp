// The tessera tool's command line and its value parsers. Input: the
// arguments, separated by zero bytes. A command line is either parsed or
// refused with TUsageError, nothing else; a colour that parses from hex
// digits gives them back, and every parsed value is in its range.

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FuzzSupport.h"
#include "generator/QCodeGenerator.h"
#include "generator/QRCodeRaster.h"

using namespace Tessera::Tool;
using Tessera::Fuzz::Require;

namespace {

// The list starts with one empty string and each zero byte opens another, so n zero bytes give n +
// 1 arguments: "a", 0, 0, "b" becomes "a", "" and "b", and an empty input still gives one empty
// argument.
std::vector<std::string> SplitArguments(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back(static_cast<char>(data[i]));
    }
    return arguments;
}

std::string Upper(std::string text) {
    // The bytes are arbitrary, and toupper is undefined for a negative value other than EOF, hence
    // the cast to unsigned char first.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A colour given in hex digits gives back those digits (#RGB doubled), alpha included.
void CheckColor(const std::string& text) {
    const std::optional<TColorValue> color = ParseColor(text, 0x123456);
    if (!color) return;
    Require(color->Color >= 0 && color->Color <= 0xFFFFFF, "a colour is 0x00BBGGRR");
    const std::string name = Upper(text);
    // Names are matched in any case and have no digits to compare, so they stop after the range
    // check.
    if (name == "BLACK" || name == "WHITE" || name == "TRANSPARENT") return;
    // Red is the lowest byte: "#1A2B3C" must parse to 0x3C2B1A, which prints below as 1A2B3C
    // followed by the alpha.
    const unsigned red = color->Color & 0xFF, green = (color->Color >> 8) & 0xFF, blue = (color->Color >> 16) & 0xFF;
    char digits[9];
    std::snprintf(digits, sizeof digits, "%02X%02X%02X%02X", red, green, blue, static_cast<unsigned>(color->Alpha));
    std::string given = name[0] == '#' ? name.substr(1) : name;
    // Short forms repeat each digit: F80 becomes FF8800, and F80C, with alpha, becomes FF8800CC.
    if (given.size() <= 4) {
        std::string doubled;
        for (const char c : given) doubled.append(2, c);
        given = doubled;
    }
    // This has to follow the doubling, so that a three-digit colour, now six digits long, also
    // gets the opaque alpha FF.
    if (given.size() == 6) given += "FF";
    Require(given == digits, "a colour is the hex digits it was given as");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> arguments = SplitArguments(data, size);
    for (const std::string& argument : arguments) {
        // Every argument goes straight to each value parser, whether or not an option precedes it.
        // These calls are outside the try block, so even a TUsageError from them ends the run.
        CheckColor(argument);
        if (const auto encoding = ParseEncoding(argument)) Require(*encoding <= 5, "an encoding is 0 to 5");
        ParseOutputType(argument);
        TypeFromFileName(argument);
    }
    // Only TUsageError counts as a refusal; an exception of another type leaves the function and
    // is a finding.
    try {
        const TOptions options = ParseCommandLine(arguments);
        if (options.Color) Require(options.Color->Color >= 0 && options.Color->Color <= 0xFFFFFF, "--color in range");
        if (options.Background)
            Require(options.Background->Color >= 0 && options.Background->Color <= 0xFFFFFF, "--background in range");
        if (options.Scale)
            Require(*options.Scale >= 1 && *options.Scale <= QRCodeGenerator::kMaxPictureSize, "--scale in range");
        if (options.Dpi) Require(*options.Dpi >= 1 && *options.Dpi <= QRCodeGenerator::kMaxDpi, "-d in range");
        if (options.Level) Require(*options.Level >= 0 && *options.Level <= 3, "-l in range");
        if (options.MinVersion) Require(*options.MinVersion >= 1 && *options.MinVersion <= 40, "-v in range");
        // Unlike tessera_set_mask, -1 is not an accepted value here; an option that was not given
        // is simply an empty optional.
        if (options.Mask) Require(*options.Mask >= 0 && *options.Mask <= 7, "--mask in range");
        if (options.Encoding) Require(*options.Encoding <= 5, "-e in range");
        if (options.Size)
            Require(*options.Size >= 1 && *options.Size <= QRCodeGenerator::kMaxPictureSize, "-s in range");
        if (options.QuietZone) Require(*options.QuietZone >= 0 && *options.QuietZone <= kMaxQuietZone, "-q in range");
        if (options.Jobs) Require(*options.Jobs >= 1 && *options.Jobs <= kMaxJobs, "-j in range");
    } catch (const TUsageError& error) {
        Require(error.what()[0] != 0, "a refusal says what was wrong");
    }
    return 0;
}
