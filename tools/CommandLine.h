#pragma once
// The options of the tessera tool, parsed GNU-style: short and long options,
// values attached (-s200, --size=200) or separate, options and the text in any
// order, "--" ending the options.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/OptionParser.h"

namespace Tessera::Tool {

// More workers than this gain nothing on any machine the tool runs on; each
// costs a thread and a picture's memory.
constexpr int32_t kMaxJobs = 256;
// The widest quiet zone the symbol takes (it ignores wider ones).
constexpr int32_t kMaxQuietZone = 100;

enum class TOutputType { Png, Bmp, Svg, Eps, Text, Utf8 };

struct TOptions {
    std::optional<std::string> Output; // -o; "-" = standard output
    std::optional<TOutputType> Type;   // -t
    std::optional<int32_t> Size;       // -s, 1 to kMaxPictureSize
    std::optional<int32_t> QuietZone;  // -q, 0 to kMaxQuietZone
    std::optional<uint32_t> Encoding;  // -e
    std::optional<int32_t> Color;      // --color, as 0x00BBGGRR
    std::optional<int32_t> Background; // --background
    std::optional<std::string> Input;  // -i; "-" = standard input
    std::optional<std::string> Batch;  // --batch
    std::optional<int32_t> Jobs;       // -j (batch workers), 1 to kMaxJobs
    std::optional<std::string> Text;   // the TEXT operand
    bool Help = false;
    bool Version = false;
};

// arguments: the command line without the program name, in UTF-8. Raises
// TUsageError naming what was wrong and, for a value out of range, the option
// and its range.
TOptions ParseCommandLine(const std::vector<std::string>& arguments);

// "RRGGBB" or "#RRGGBB" as 0x00BBGGRR; empty when malformed.
std::optional<int32_t> ParseColor(const std::string& text);
std::optional<uint32_t> ParseEncoding(const std::string& text);
std::optional<TOutputType> ParseOutputType(const std::string& text);
// The type a file name's extension suggests (.png, .bmp, .svg, .eps, .txt), if any.
std::optional<TOutputType> TypeFromFileName(const std::string& fileName);

const char* UsageText();

} // namespace Tessera::Tool
