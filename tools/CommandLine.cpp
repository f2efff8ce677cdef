/*
 * Turns the argument vector into a TOptions and holds the help text. ParseCommandLine gives
 * ParseOptions the option table and two callbacks: Apply stores or refuses one option's value,
 * AddOperand takes the text. Apply judges each value on its own, not how options combine, and
 * fills in no defaults, so an empty optional tells the caller that the option was not given. The
 * small parsers return empty for malformed input, which Apply turns into a TUsageError; the
 * file-name helpers take no part in that path.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cctype>

#include "TextInput.h"
#include "encoder/Fnc1.h"
#include "generator/QCodeGenerator.h"
#include "generator/QRCodeRaster.h"

namespace Tessera::Tool {

namespace {

// std::tolower is undefined for negative values other than EOF, and the bytes of non-ASCII UTF-8
// text are negative where char is signed, hence the unsigned char parameter. text is a copy, so
// the caller's spelling survives for error messages.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Each id has one row in kOptions and one case in Apply. A new option needs all three, and its
// lines in UsageText: Apply's switch has no default branch, so an id without a case would be
// accepted on the command line and change nothing.
enum class TOptionId {
    Output,
    Type,
    Size,
    Scale,
    QuietZone,
    Encoding,
    Color,
    Background,
    Dpi,
    SvgUnit,
    Level,
    Boost,
    MinVersion,
    Mask,
    Optimize,
    Eci,
    Micro,
    MicroAuto,
    Gs1,
    Fnc1Second,
    Parts,
    Input,
    Batch,
    Jobs,
    Verify,
    Help,
    Version
};

// A row holds the long name, the short letter (0 for none), whether the option takes a value, and
// the id. The third field must agree with Apply: the cases of rows marked false never look at
// value.
constexpr TOptionSpec<TOptionId> kOptions[] = {
    {"output", 'o', true, TOptionId::Output},
    {"type", 't', true, TOptionId::Type},
    {"size", 's', true, TOptionId::Size},
    {"scale", 0, true, TOptionId::Scale},
    {"quiet-zone", 'q', true, TOptionId::QuietZone},
    {"encoding", 'e', true, TOptionId::Encoding},
    {"color", 0, true, TOptionId::Color},
    {"background", 0, true, TOptionId::Background},
    {"dpi", 'd', true, TOptionId::Dpi},
    {"svg-unit", 0, false, TOptionId::SvgUnit},
    {"level", 'l', true, TOptionId::Level},
    {"boost", 0, false, TOptionId::Boost},
    {"min-version", 'v', true, TOptionId::MinVersion},
    {"mask", 0, true, TOptionId::Mask},
    {"optimize", 0, false, TOptionId::Optimize},
    {"eci", 0, false, TOptionId::Eci},
    {"micro", 0, false, TOptionId::Micro},
    {"micro-auto", 0, false, TOptionId::MicroAuto},
    {"gs1", 0, false, TOptionId::Gs1},
    {"fnc1-second", 0, true, TOptionId::Fnc1Second},
    {"parts", 0, true, TOptionId::Parts},
    {"input", 'i', true, TOptionId::Input},
    {"batch", 0, true, TOptionId::Batch},
    {"jobs", 'j', true, TOptionId::Jobs},
    {"verify", 0, false, TOptionId::Verify},
    {"help", 'h', false, TOptionId::Help},
    {"version", 0, false, TOptionId::Version},
};

constexpr int32_t kDefaultColor = 0x000000;      // black
constexpr int32_t kDefaultBackground = 0xFFFFFF; // white

// The position in "LMQH" is the result, so 'm' and 'M' both give 1. The length test comes first
// because text may be empty, and it also refuses longer words such as "low".
std::optional<int32_t> ParseLevel(const std::string& text) {
    if (text.size() != 1) return std::nullopt;
    const char* const levels = "LMQH";
    for (int32_t i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(text[0])) == levels[i]) return i;
    return std::nullopt;
}

// Stores one option or throws TUsageError; name is there for the messages. Cases assign without
// looking at the old value, so an option applied twice keeps the later one.
void Apply(TOptions& options, const TOptionSpec<TOptionId>& definition, const std::string& name,
           const std::string& value) {
    switch (definition.Id) {
    case TOptionId::Output:
        if (value.empty()) throw TUsageError("empty file name for " + name + " (a file, a folder or '-')");
        options.Output = value;
        break;
    case TOptionId::Type:
        options.Type = ParseOutputType(value);
        if (!options.Type)
            throw TUsageError("invalid type '" + value + "' (png, bmp, svg, eps, text, utf8, ansiutf8 or ansi)");
        break;
    case TOptionId::Size:
        options.Size = RequireInRange(name, value, "picture size", 1, QRCodeGenerator::kMaxPictureSize, " pixels");
        break;
    case TOptionId::Scale:
        // The bound covers the scale alone. The side is the module count times this, and the
        // module count depends on the symbol, so the side cannot be judged here: 1000 over 29
        // modules is already 29000 pixels.
        options.Scale = RequireInRange(name, value, "scale", 1, QRCodeGenerator::kMaxPictureSize, " pixels per module");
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
        // One case serves both options: dark picks the field to fill and the RGB for
        // 'transparent', so --color transparent stores black at alpha 0 and --background
        // transparent stores white at alpha 0.
        const bool dark = definition.Id == TOptionId::Color;
        const auto color = ParseColor(value, dark ? kDefaultColor : kDefaultBackground);
        if (!color)
            throw TUsageError("invalid colour '" + value + "' for " + name +
                              " (RRGGBB, RRGGBBAA, #RGB, black, white or transparent)");
        (dark ? options.Color : options.Background) = *color;
        break;
    }
    case TOptionId::Dpi:
        options.Dpi = RequireInRange(name, value, "resolution", 1, QRCodeGenerator::kMaxDpi, " dots per inch");
        break;
    case TOptionId::SvgUnit: options.SvgModuleUnits = true; break;
    case TOptionId::Level:
        options.Level = ParseLevel(value);
        if (!options.Level) throw TUsageError("invalid level '" + value + "' for " + name + " (L, M, Q or H)");
        break;
    case TOptionId::Boost: options.Boost = true; break;
    // The range is that of QR versions even when --micro is given, where the usage text reads 1 to
    // 4 as M1 to M4; options may come in any order, so the two cannot be weighed against each
    // other here.
    case TOptionId::MinVersion: options.MinVersion = RequireInRange(name, value, "version", 1, 40, ""); break;
    case TOptionId::Mask: options.Mask = RequireInRange(name, value, "mask", 0, 7, ""); break;
    case TOptionId::Optimize: options.Optimize = true; break;
    case TOptionId::Eci: options.Eci = true; break;
    // --micro and --micro-auto write the same field, so the one applied last decides and they
    // never add up.
    case TOptionId::Micro: options.Micro = Varno::Common::QRCode::kMicroOn; break;
    case TOptionId::MicroAuto: options.Micro = Varno::Common::QRCode::kMicroAuto; break;
    case TOptionId::Gs1: options.Gs1 = true; break;
    case TOptionId::Fnc1Second: {
        // A negative result marks a malformed indicator. It is tested while still a local, since
        // -1 stored in the optional would count as a given indicator.
        const int32_t indicator = Varno::Common::QRCode::ApplicationIndicatorOf(value);
        if (indicator < 0)
            throw TUsageError("invalid application indicator '" + value + "' for " + name +
                              " (a letter a-z or A-Z, or two digits 00-99)");
        options.Fnc1Second = indicator;
        break;
    }
    case TOptionId::Parts: options.Parts = RequireInRange(name, value, "number of symbols", 2, 16, ""); break;
    case TOptionId::Input: options.Input = value; break;
    case TOptionId::Batch: options.Batch = value; break;
    case TOptionId::Jobs: options.Jobs = RequireInRange(name, value, "number of jobs", 1, kMaxJobs, ""); break;
    case TOptionId::Verify: options.Verify = true; break;
    case TOptionId::Help: options.Help = true; break;
    case TOptionId::Version: options.Version = true; break;
    }
}

void AddOperand(TOptions& options, const std::string& operand) {
    // The optional is tested, not the string, so an empty operand counts as the text and a second
    // one after it is refused. An unquoted hello world arrives as two operands and fails on the
    // second.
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

// Names are tried first, then hex digits. "#F80" becomes "f80", then "ff8800": red 0xFF, green
// 0x88, blue 0x00, packed as 0x0088FF with alpha 255. "F80C" takes the same path and ends with
// alpha 0xCC.
std::optional<TColorValue> ParseColor(const std::string& text, int32_t transparentRgb) {
    const std::string name = Lower(text);
    if (name == "black") return TColorValue{0x000000, 255};
    if (name == "white") return TColorValue{0xFFFFFF, 255};
    if (name == "transparent") return TColorValue{transparentRgb, 0};
    std::string digits = name;
    if (!digits.empty() && digits[0] == '#') digits.erase(0, 1);
    // Needed before std::stoul, which throws on a pair without digits and accepts signs and
    // blanks, so "+1" would pass as a byte. all_of is true for an empty string; "" and "#" are
    // refused by the length test instead.
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    // #RGB and #RGBA stand for #RRGGBB and #RRGGBBAA.
    if (digits.size() == 3 || digits.size() == 4) {
        std::string doubled;
        for (const char c : digits) doubled.append(2, c);
        digits = doubled;
    }
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    const auto byte = [&](size_t at) { return static_cast<uint32_t>(std::stoul(digits.substr(at, 2), nullptr, 16)); };
    const uint32_t red = byte(0), green = byte(2), blue = byte(4);
    const uint8_t alpha = digits.size() == 8 ? static_cast<uint8_t>(byte(6)) : 255;
    // Red goes into the low byte, the reverse of the written order: 102030 gives 0x302010. The
    // shifts bind tighter than '|', and the result fits 24 bits, so the cast to int32_t stays
    // non-negative.
    return TColorValue{static_cast<int32_t>(red | green << 8 | blue << 16), alpha};
}

// The index in kNames is the encoding's number, the same one the digits 0 to 5 give: "UTF-8" and
// "4" both return 4. LeftOutNote casts that number to TQRCodeEncoding, so the order of the names
// must not change.
std::optional<uint32_t> ParseEncoding(const std::string& text) {
    static const char* const kNames[] = {"auto", "numeric", "alphanumeric", "iso-8859-1", "utf-8", "utf-8-bom"};
    const std::string name = Lower(text);
    for (uint32_t i = 0; i < 6; ++i)
        if (name == kNames[i]) return i;
    if (name == "utf8") return 4u;
    if (name == "utf8-bom") return 5u;
    // One character only, so "04" and "10" are malformed. text serves as well as name, since
    // digits have no case.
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
    if (name == "ansiutf8") return TOutputType::AnsiUtf8;
    if (name == "ansi") return TOutputType::Ansi;
    return std::nullopt;
}

std::string FileExtension(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // This searches the whole path, so the dot found may belong to a folder. In "out.d/picture" it
    // is at 3 and the last part starts at 6; the test dot <= start then gives no extension.
    const std::size_t dot = fileName.rfind('.');
    // ".profile" has no extension, nor has "picture." (nothing after the dot).
    if (dot == std::string::npos || dot <= start || dot + 1 == fileName.size()) return {};
    return Lower(fileName.substr(dot + 1));
}

// Empty both for a name without an extension and for one it does not know; a caller that treats
// them differently must ask FileExtension as well. Utf8, AnsiUtf8 and Ansi are not suggested by
// any extension here.
std::optional<TOutputType> TypeFromFileName(const std::string& fileName) {
    const std::string extension = FileExtension(fileName);
    if (extension == "png") return TOutputType::Png;
    if (extension == "bmp") return TOutputType::Bmp;
    if (extension == "svg") return TOutputType::Svg;
    if (extension == "eps") return TOutputType::Eps;
    if (extension == "txt") return TOutputType::Text;
    return std::nullopt;
}

// The pieces join into one string literal, so the pointer stays valid for the whole run and must
// not be freed. Numbers are typed into the text, not formatted from the constants; the
// static_assert after this function guards some of them, while defaults such as size 200 have no
// such guard.
const char* UsageText() {
    return "Usage: tessera [OPTIONS] [--] TEXT\n"
           "       tessera [OPTIONS] -i FILE\n"
           "       COMMAND | tessera [OPTIONS]\n"
           "       tessera [OPTIONS] --batch FILE -o FOLDER\n"
           "Make a QR code symbol of TEXT (UTF-8) and write it as a picture or as text.\n"
           "\n"
           "Output:\n"
           "  -o, --output FILE        write to FILE ('-': standard output); missing folders\n"
           "                           are made, and FILE is replaced only by a complete picture\n"
           "  -t, --type TYPE          png, bmp, svg, eps, text (lines of 'X' and '.'), utf8\n"
           "                           (half blocks, dark modules in ink, for light terminals),\n"
           "                           ansiutf8 (half blocks in their own colours, for any\n"
           "                           terminal) or ansi (two spaces a module, in colours);\n"
           "                           default: from FILE's extension (.png, .bmp, .svg, .eps,\n"
           "                           .txt; another extension is refused), else png\n"
           "  -s, --size N             picture side in pixels, 1 to 26754 (default 200)\n"
           "      --scale N            pixels per module, 1 to 26754: the side is the module\n"
           "                           count (quiet zone included) times N; not with -s\n"
           "  -q, --quiet-zone N       light border in modules, 0 to 100 (default 4)\n"
           "      --color COLOUR       colour of dark modules (default black)\n"
           "      --background COLOUR  colour of light modules (default white)\n"
           "                           COLOUR: RRGGBB, #RRGGBB, #RGB, black, white; with\n"
           "                           alpha RRGGBBAA or #RGBA; or transparent. PNG keeps\n"
           "                           alpha, SVG and EPS leave a colour of alpha 0 out (EPS\n"
           "                           draws any other alpha opaque); BMP has no alpha\n"
           "  -d, --dpi N              PNG resolution (a pHYs chunk), 1 to 1000000 dots per\n"
           "                           inch (default: none)\n"
           "      --svg-unit           SVG of one unit per module: no width and height, only\n"
           "                           the view box; it takes the size of its place\n"
           "\n"
           "Symbol (default: level L, the smallest version, the best mask, one segment):\n"
           "  -e, --encoding ENC       auto, numeric, alphanumeric, iso-8859-1, utf-8, utf-8-bom\n"
           "                           or 0-5 (default auto)\n"
           "  -l, --level L            error correction: L (7 %), M (15 %), Q (25 %), H (30 %)\n"
           "      --boost              the highest level that still fits the version chosen\n"
           "  -v, --min-version N      the smallest version used, 1 to 40; a text that needs\n"
           "                           more uses more\n"
           "      --mask N             the mask pattern, 0 to 7 (default: the lowest penalty)\n"
           "      --optimize           the shortest mix of numeric, alphanumeric, byte and\n"
           "                           Kanji segments\n"
           "      --eci                UTF-8 byte data behind an ECI header (UTF-8) instead of\n"
           "                           the byte-order mark\n"
           "      --micro              a Micro QR symbol (M1 to M4), the smallest that holds\n"
           "                           TEXT at the level (L, M or Q), else an error; -v and\n"
           "                           --mask name M1-M4 and masks 0-3; quiet zone 2 unless -q\n"
           "      --micro-auto         a Micro QR symbol where one holds TEXT, else a QR code\n"
           "      --gs1                TEXT is GS1 data in brackets, e.g. (01)09521234543213(10)\n"
           "                           ABC: checked AI by AI, written as the element string\n"
           "                           behind FNC1 in first position, in the shortest segments\n"
           "      --fnc1-second AI     FNC1 in second position with the application indicator\n"
           "                           AI (a letter, or two digits 00-99), shortest segments\n"
           "      --parts N            structured append: the text divided over N symbols of\n"
           "                           one version, 2 to 16, written to NAME-01.EXT ..\n"
           "                           NAME-NN.EXT beside -o NAME.EXT (any type); a reader\n"
           "                           that sees them all joins them back into the text\n"
           "\n"
           "Input:\n"
           "  -i, --input FILE         read TEXT from FILE ('-': standard input); one final\n"
           "                           line end is dropped\n"
           "      --batch FILE         one text per line of FILE ('-': standard input); writes\n"
           "                           FOLDER/N.png (or .bmp, .svg, .eps, .txt) for line N, on\n"
           "                           all processors\n"
           "  -j, --jobs N             batch workers, 1 to 256 (default: one per processor, at\n"
           "                           most 256); if the system cannot start them all, the\n"
           "                           batch runs on those it could start\n"
           "      --verify             read each picture of --batch back from its pixels\n"
           "                           (PNG and BMP; Linux): a line whose picture does not\n"
           "                           give its text fails and leaves no file; the cost is\n"
           "                           told at the end\n"
           "  -h, --help               show this help and exit\n"
           "      --version            show the version and exit\n"
           "\n"
           "Without TEXT and -i, the text is all of standard input when it is no terminal,\n"
           "byte for byte, a final line end included (as qrencode reads it).\n"
           "A text, from -i, standard input or a line of --batch, is at most 16 MiB; a longer\n"
           "batch line fails on its own and the other lines are still made.\n"
           "Text, utf8, ansiutf8, ansi, svg and eps output go to standard output unless -o is\n"
           "given. A PNG or BMP picture needs -o, or a standard output that is not a\n"
           "terminal. An SVG picture is Size pixels wide and scales; an EPS picture is Size\n"
           "points wide.\n"
           "Exit status: 0 on success, 1 when the symbol or a file cannot be made, 2 for a\n"
           "wrong command line.\n";
}

// Stops the build when one of these constants moves away from the text; 16 << 20 is 16777216
// bytes, the 16 MiB named there. The ranges for version, mask and parts are literals in Apply and
// have to be kept in step with the text by hand.
static_assert(kMaxJobs == 256 && kMaxQuietZone == 100 && QRCodeGenerator::kMaxPictureSize == 26754 &&
                  QRCodeGenerator::kMaxDpi == 1000000 && kMaxTextBytes == std::size_t{16} << 20,
              "the usage text names these bounds");

} // namespace Tessera::Tool
