#pragma once
// The command line of tessera-read: FILE... with options, in any order, "--"
// ending the options and "-" standing for standard input.

#include <cstdint>
#include <string>
#include <vector>

namespace Tessera::Tool::Read {

// The most symbols --max takes: more than any picture holds.
constexpr int32_t kMaxSymbolsOption = 1000000;

enum class TFileNames {
    Auto,   // with more than one FILE
    Always, // -H, --with-filename
    Never,  // --no-filename
};

struct TReadOptions {
    std::vector<std::string> Files; // UTF-8; "-" = standard input
    TFileNames FileNames = TFileNames::Auto;
    bool Json = false;       // --json: one JSON object per file, one a line
    bool LightOnDark = true; // --no-light-on-dark turns the search for inverted symbols off
    bool Mirrored = true;    // --no-mirrored turns the transposed reading off
    int32_t MaxSymbols = 0;  // --max N, 1 .. kMaxSymbolsOption; 0: every symbol
    bool Help = false;
    bool Version = false;

    // Whether each line names its file.
    bool ShowFileNames() const noexcept {
        return FileNames == TFileNames::Always || (FileNames == TFileNames::Auto && Files.size() > 1);
    }
};

// arguments: the command line without the program name. Raises TUsageError
// for a wrong command line; with --help or --version, FILE may be missing.
TReadOptions ParseReadCommandLine(const std::vector<std::string>& arguments);

const char* ReadUsageText();

} // namespace Tessera::Tool::Read
