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

enum class TOutputType { Png, Bmp, Svg, Eps, Text, Utf8, AnsiUtf8, Ansi };

// A colour as the options give it: 0x00BBGGRR and its opacity (255 opaque).
struct TColorValue {
    int32_t Color = 0;
    uint8_t Alpha = 255;
    bool operator==(const TColorValue&) const = default;
};

struct TOptions {
    std::optional<std::string> Output;     // -o; "-" = standard output
    std::optional<TOutputType> Type;       // -t
    std::optional<int32_t> Size;           // -s, 1 to kMaxPictureSize
    std::optional<int32_t> Scale;          // --scale, pixels per module, 1 to kMaxPictureSize
    std::optional<int32_t> QuietZone;      // -q, 0 to kMaxQuietZone
    std::optional<uint32_t> Encoding;      // -e
    std::optional<TColorValue> Color;      // --color
    std::optional<TColorValue> Background; // --background
    std::optional<int32_t> Dpi;            // -d, 1 to QRCodeGenerator::kMaxDpi
    bool SvgModuleUnits = false;           // --svg-unit
    // The symbol options: -l, --boost, -v, --mask, --optimize, --eci, --micro, --micro-auto, --parts.
    std::optional<int32_t> Level; // 0 .. 3 for L, M, Q, H
    bool Boost = false;
    std::optional<int32_t> MinVersion; // 1 .. 40
    std::optional<int32_t> Mask;       // 0 .. 7
    bool Optimize = false;
    bool Eci = false;
    int32_t Micro = 0; // --micro, --micro-auto: Varno::Common::QRCode::kMicro*
    // --gs1 (TEXT in GS1's bracketed form), --fnc1-second (the application indicator's value).
    bool Gs1 = false;
    std::optional<int32_t> Fnc1Second;
    std::optional<int32_t> Parts;     // --parts: structured append over 2 .. 16 symbols
    std::optional<std::string> Input; // -i; "-" = standard input
    std::optional<std::string> Batch; // --batch
    std::optional<int32_t> Jobs;      // -j (batch workers), 1 to kMaxJobs
    bool Verify = false;              // --verify: each batch picture read back
    std::optional<std::string> Text;  // the TEXT operand
    bool Help = false;
    bool Version = false;
};

// arguments: the command line without the program name, in UTF-8. Raises
// TUsageError naming what was wrong and, for a value out of range, the option
// and its range.
TOptions ParseCommandLine(const std::vector<std::string>& arguments);

// "RRGGBB", "RRGGBBAA", "RGB", "RGBA", each also after '#', or a name
// (black, white, transparent: transparentRgb at alpha 0), any case; empty
// when malformed.
std::optional<TColorValue> ParseColor(const std::string& text, int32_t transparentRgb);
std::optional<uint32_t> ParseEncoding(const std::string& text);
std::optional<TOutputType> ParseOutputType(const std::string& text);
// The extension of a file name's last part without its dot, lower case; empty
// when there is none (no dot, or only a leading or trailing one).
std::string FileExtension(const std::string& fileName);
// The type a file name's extension suggests (.png, .bmp, .svg, .eps, .txt), if any.
std::optional<TOutputType> TypeFromFileName(const std::string& fileName);

const char* UsageText();

} // namespace Tessera::Tool
