/*
 * Turns the arguments of tessera-read into a TReadOptions and holds the help text.
 * ParseReadCommandLine gives kOptions and two callbacks to ParseOptions, which calls them in
 * command-line order: one sets fields, the other collects files. What depends on the whole line is
 * checked after that. A new option needs an enumerator, a table row, a case in the switch and its
 * lines in the usage text.
 */
#include "ReadOptions.h"

#include "shared/OptionParser.h"

namespace Tessera::Tool::Read {

namespace {

enum class TOptionId { WithFileName, NoFileName, Json, NoLightOnDark, NoMirrored, Max, Help, Version };

// The third member tells whether the option takes a value. Only --max does, so ParseOptions
// refuses "--json=1" before the callback runs.
constexpr TOptionSpec<TOptionId> kOptions[] = {
    {"with-filename", 'H', false, TOptionId::WithFileName},
    {"no-filename", 0, false, TOptionId::NoFileName},
    {"json", 0, false, TOptionId::Json},
    {"no-light-on-dark", 0, false, TOptionId::NoLightOnDark},
    {"no-mirrored", 0, false, TOptionId::NoMirrored},
    {"max", 0, true, TOptionId::Max},
    {"help", 'h', false, TOptionId::Help},
    {"version", 0, false, TOptionId::Version},
};

} // namespace

TReadOptions ParseReadCommandLine(const std::vector<std::string>& arguments) {
    TReadOptions options;
    ParseOptions<TOptionId>(
        kOptions, arguments,
        [&](const TOptionSpec<TOptionId>& option, const std::string& name, const std::string& value) {
            switch (option.Id) {
            // The last of -H and --no-filename wins, as in grep.
            case TOptionId::WithFileName: options.FileNames = TFileNames::Always; break;
            case TOptionId::NoFileName: options.FileNames = TFileNames::Never; break;
            case TOptionId::Json: options.Json = true; break;
            case TOptionId::NoLightOnDark: options.LightOnDark = false; break;
            case TOptionId::NoMirrored: options.Mirrored = false; break;
            // The lower bound of 1 keeps 0 free to mean that --max was not given. A later --max
            // replaces an earlier one, yet each is checked: "--max 0 --max 5" fails at the 0.
            case TOptionId::Max:
                options.MaxSymbols = RequireInRange(name, value, "number of symbols", 1, kMaxSymbolsOption, "");
                break;
            case TOptionId::Help: options.Help = true; break;
            case TOptionId::Version: options.Version = true; break;
            }
        },
        [&](const std::string& operand) {
            // ParseOptions passes on as an operand whatever does not begin with '-', the empty
            // string included.
            if (operand.empty()) throw TUsageError("empty file name (give a picture file or '-')");
            options.Files.push_back(operand);
        });
    // This waits for the end of parsing because --help or --version may stand anywhere on the
    // line. They excuse a missing file only: "--help --bogus" still raises the error for the
    // unknown option.
    if (!options.Help && !options.Version && options.Files.empty())
        throw TUsageError("no picture given (FILE..., or '-' for standard input)");
    return options;
}

// The literal is escaped twice over: four backslashes here print as two, and a doubled backslash
// before n prints as \n rather than ending the line.
const char* ReadUsageText() {
    return "Usage: tessera-read [OPTIONS] FILE...\n"
           "Read the QR code symbols in each picture FILE (icon, GIF, TIFF, WebP, BMP, PNG\n"
           "or JPEG; '-': standard input) and print the text of each, one line a symbol.\n"
           "\n"
           "  -H, --with-filename   begin each line with the file's name and ': ' (the\n"
           "                        default with more than one FILE)\n"
           "      --no-filename     never begin a line with the file's name\n"
           "      --json            one JSON object a line for each FILE: {\"file\", \"symbols\":\n"
           "                        [...]} or {\"file\", \"error\"}; each symbol with text,\n"
           "                        bytes (base64), version, level, mask, segments,\n"
           "                        structured_append, corners, mirrored, light_on_dark and\n"
           "                        corrected_codewords (jq -s makes an array of them)\n"
           "      --no-light-on-dark  do not look for inverted symbols (light on dark)\n"
           "      --no-mirrored     do not read symbols mirrored\n"
           "      --max N           at most N symbols a file, 1 to 1000000 (default: all)\n"
           "  -h, --help            show this help and exit\n"
           "      --version         show the version and exit\n"
           "\n"
           "A text is printed in UTF-8 on one line: a backslash is written \\\\, a line feed\n"
           "\\n, a carriage return \\r, a tab \\t, any other control character \\xHH (U+0000\n"
           "to U+001F, U+007F) or \\u00HH (U+0080 to U+009F), the line and paragraph\n"
           "separators \\u2028 and \\u2029, and each byte that is not UTF-8 \\xHH (80 to FF).\n"
           "Symbols come in reading order (top to bottom, then left to right); a file that\n"
           "gives none, or cannot be read, is named on standard error.\n"
           "Exit status: 0 when every FILE gave at least one symbol, 1 otherwise, 2 for a\n"
           "wrong command line.\n";
}

static_assert(kMaxSymbolsOption == 1000000, "the usage text names this bound");

} // namespace Tessera::Tool::Read
