// The tessera tool's command line and its value parsers. Input: the
// arguments, separated by zero bytes. A command line is either parsed or
// refused with TUsageError, nothing else; a colour that parses is six hex
// digits that give back the same value, and every parsed value is in its range.

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FuzzSupport.h"
#include "generator/QRCodeRaster.h"

using namespace Tessera::Tool;
using Tessera::Fuzz::Require;

namespace {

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
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void CheckColor(const std::string& text) {
    const std::optional<int32_t> color = ParseColor(text);
    if (!color) return;
    Require(*color >= 0 && *color <= 0xFFFFFF, "a colour is 0x00BBGGRR");
    const unsigned red = *color & 0xFF, green = (*color >> 8) & 0xFF, blue = (*color >> 16) & 0xFF;
    char digits[7];
    std::snprintf(digits, sizeof digits, "%02X%02X%02X", red, green, blue);
    const std::string given = text[0] == '#' ? text.substr(1) : text;
    Require(Upper(given) == digits, "a colour is the six hex digits RRGGBB it was given as");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> arguments = SplitArguments(data, size);
    for (const std::string& argument : arguments) {
        CheckColor(argument);
        if (const auto encoding = ParseEncoding(argument)) Require(*encoding <= 5, "an encoding is 0 to 5");
        ParseOutputType(argument);
        TypeFromFileName(argument);
    }
    try {
        const TOptions options = ParseCommandLine(arguments);
        if (options.Color) Require(*options.Color >= 0 && *options.Color <= 0xFFFFFF, "--color in range");
        if (options.Background)
            Require(*options.Background >= 0 && *options.Background <= 0xFFFFFF, "--background in range");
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
