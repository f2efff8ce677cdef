#include "CommandLine.h"

#include <algorithm>
#include <cctype>

#include "TextInput.h"
#include "generator/QRCodeRaster.h"

namespace Tessera::Tool {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

enum class TOptionId { Output, Type, Size, QuietZone, Encoding, Color, Background, Input, Batch, Jobs, Help, Version };

constexpr TOptionSpec<TOptionId> kOptions[] = {
    {"output", 'o', true, TOptionId::Output},       {"type", 't', true, TOptionId::Type},
    {"size", 's', true, TOptionId::Size},           {"quiet-zone", 'q', true, TOptionId::QuietZone},
    {"encoding", 'e', true, TOptionId::Encoding},   {"color", 0, true, TOptionId::Color},
    {"background", 0, true, TOptionId::Background}, {"input", 'i', true, TOptionId::Input},
    {"batch", 0, true, TOptionId::Batch},           {"jobs", 'j', true, TOptionId::Jobs},
    {"help", 'h', false, TOptionId::Help},          {"version", 0, false, TOptionId::Version},
};

void Apply(TOptions& options, const TOptionSpec<TOptionId>& definition, const std::string& name,
           const std::string& value) {
    switch (definition.Id) {
    case TOptionId::Output:
        if (value.empty()) throw TUsageError("empty file name for " + name + " (a file, a folder or '-')");
        options.Output = value;
        break;
    case TOptionId::Type:
        options.Type = ParseOutputType(value);
        if (!options.Type) throw TUsageError("invalid type '" + value + "' (png, bmp, svg, eps, text or utf8)");
        break;
    case TOptionId::Size:
        options.Size = RequireInRange(name, value, "picture size", 1, QRCodeGenerator::kMaxPictureSize, " pixels");
        break;
    case TOptionId::QuietZone:
        options.QuietZone = RequireInRange(name, value, "quiet zone", 0, kMaxQuietZone, " modules");
        break;
    case TOptionId::Encoding:
        options.Encoding = ParseEncoding(value);
        if (!options.Encoding)
            throw TUsageError("invalid encoding '" + value +
                              "' (auto, numeric, alphanumeric, iso-8859-1, utf-8, utf-8-bom or 0-5)");
        break;
    case TOptionId::Color:
    case TOptionId::Background: {
        const auto color = ParseColor(value);
        if (!color) throw TUsageError("invalid colour '" + value + "' for " + name + " (RRGGBB or #RRGGBB)");
        (definition.Id == TOptionId::Color ? options.Color : options.Background) = *color;
        break;
    }
    case TOptionId::Input: options.Input = value; break;
    case TOptionId::Batch: options.Batch = value; break;
    case TOptionId::Jobs: options.Jobs = RequireInRange(name, value, "number of jobs", 1, kMaxJobs, ""); break;
    case TOptionId::Help: options.Help = true; break;
    case TOptionId::Version: options.Version = true; break;
    }
}

void AddOperand(TOptions& options, const std::string& operand) {
    if (options.Text) throw TUsageError("only one TEXT may be given (quote a text that contains spaces)");
    options.Text = operand;
}

} // namespace

TOptions ParseCommandLine(const std::vector<std::string>& arguments) {
    TOptions options;
    ParseOptions<TOptionId>(
        kOptions, arguments,
        [&](const TOptionSpec<TOptionId>& definition, const std::string& name, const std::string& value) {
            Apply(options, definition, name, value);
        },
        [&](const std::string& operand) { AddOperand(options, operand); });
    return options;
}

std::optional<int32_t> ParseColor(const std::string& text) {
    std::string digits = text;
    if (!digits.empty() && digits[0] == '#') digits.erase(0, 1);
    if (digits.size() != 6 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    const uint32_t rgb = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
    const uint32_t red = rgb >> 16, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    return static_cast<int32_t>(red | green << 8 | blue << 16);
}

std::optional<uint32_t> ParseEncoding(const std::string& text) {
    static const char* const kNames[] = {"auto", "numeric", "alphanumeric", "iso-8859-1", "utf-8", "utf-8-bom"};
    const std::string name = Lower(text);
    for (uint32_t i = 0; i < 6; ++i)
        if (name == kNames[i]) return i;
    if (name == "utf8") return 4u;
    if (name == "utf8-bom") return 5u;
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '5') return static_cast<uint32_t>(text[0] - '0');
    return std::nullopt;
}

std::optional<TOutputType> ParseOutputType(const std::string& text) {
    const std::string name = Lower(text);
    if (name == "png") return TOutputType::Png;
    if (name == "bmp") return TOutputType::Bmp;
    if (name == "svg") return TOutputType::Svg;
    if (name == "eps") return TOutputType::Eps;
    if (name == "text") return TOutputType::Text;
    if (name == "utf8") return TOutputType::Utf8;
    return std::nullopt;
}

std::optional<TOutputType> TypeFromFileName(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    const std::string extension = Lower(fileName.substr(dot + 1));
    if (extension == "png") return TOutputType::Png;
    if (extension == "bmp") return TOutputType::Bmp;
    if (extension == "svg") return TOutputType::Svg;
    if (extension == "eps") return TOutputType::Eps;
    if (extension == "txt") return TOutputType::Text;
    return std::nullopt;
}

const char* UsageText() {
    return "Usage: tessera [OPTIONS] [--] TEXT\n"
           "       tessera [OPTIONS] -i FILE\n"
           "       tessera [OPTIONS] --batch FILE -o FOLDER\n"
           "Make a QR code symbol of TEXT (UTF-8) and write it as a picture or as text.\n"
           "\n"
           "  -o, --output FILE        write to FILE ('-': standard output); missing folders\n"
           "                           are made, and FILE is replaced only by a complete picture\n"
           "  -t, --type TYPE          png, bmp, svg, eps, text (lines of 'X' and '.') or utf8\n"
           "                           (half blocks for a terminal); default: from FILE's\n"
           "                           extension, else png\n"
           "  -s, --size N             picture side in pixels, 1 to 26754 (default 200)\n"
           "  -q, --quiet-zone N       light border in modules, 0 to 100 (default 4)\n"
           "  -e, --encoding ENC       auto, numeric, alphanumeric, iso-8859-1, utf-8, utf-8-bom\n"
           "                           or 0-5 (default auto)\n"
           "      --color RRGGBB       colour of dark modules (default 000000)\n"
           "      --background RRGGBB  colour of light modules (default FFFFFF)\n"
           "  -i, --input FILE         read TEXT from FILE ('-': standard input); one final\n"
           "                           line end is dropped\n"
           "      --batch FILE         one text per line of FILE ('-': standard input); writes\n"
           "                           FOLDER/N.png (or .bmp, .svg, .eps, .txt) for line N, on\n"
           "                           all processors\n"
           "  -j, --jobs N             batch workers, 1 to 256 (default: one per processor, at\n"
           "                           most 256); if the system cannot start them all, the\n"
           "                           batch runs on those it could start\n"
           "  -h, --help               show this help and exit\n"
           "      --version            show the version and exit\n"
           "\n"
           "A text, from -i or a line of --batch, is at most 16 MiB; a longer batch line fails\n"
           "on its own and the other lines are still made.\n"
           "Text, utf8, svg and eps output go to standard output unless -o is given. A PNG or\n"
           "BMP picture needs -o, or a standard output that is not a terminal. An SVG picture\n"
           "is Size pixels wide and scales; an EPS picture is Size points wide.\n"
           "Exit status: 0 on success, 1 when the symbol or a file cannot be made, 2 for a\n"
           "wrong command line.\n";
}

static_assert(kMaxJobs == 256 && kMaxQuietZone == 100 && QRCodeGenerator::kMaxPictureSize == 26754 &&
                  kMaxTextBytes == std::size_t{16} << 20,
              "the usage text names these bounds");

} // namespace Tessera::Tool
