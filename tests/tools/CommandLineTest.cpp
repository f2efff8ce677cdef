// The tool's option parsing and text drawing, without running the tool.

#include <gtest/gtest.h>

#include "CommandLine.h"
#include "GridText.h"
#include "ExpectThrow.h"

using namespace Tessera::Tool;

// Each row is one command line spelled differently, and one set of expectations serves them all. A
// spelling that parses to other values fails here, so a new way to attach a value belongs in this
// table.
TEST(ToolOptions, ShortLongAttachedAndSeparateValuesMeanTheSame) {
    // The second row glues values on, as in -s300 and --color=ff0000. The third puts the text 123
    // before --color and --background, so parsing must go on past the first argument that is not
    // an option.
    const std::vector<std::vector<std::string>> spellings = {
        {"-o", "a.png", "-s", "300", "-q", "2", "-e", "numeric", "--color", "FF0000", "--background", "#00FF00", "123"},
        {"-oa.png", "-s300", "-q2", "-e1", "--color=ff0000", "--background=00ff00", "123"},
        {"--output=a.png", "--size", "300", "--quiet-zone=2", "--encoding", "NUMERIC", "123", "--color", "#FF0000",
         "--background", "00FF00"},
    };
    for (const auto& arguments : spellings) {
        const TOptions options = ParseCommandLine(arguments);
        EXPECT_EQ(options.Output, "a.png");
        EXPECT_EQ(options.Size, 300);
        EXPECT_EQ(options.QuietZone, 2);
        EXPECT_EQ(options.Encoding, 1u);
        // The digits are typed red first but stored with red in the low byte, so FF0000 becomes
        // 0x0000FF. Six digits carry no alpha, which gives 255. Green reads the same in both
        // orders, so the red line alone proves the swap.
        EXPECT_EQ(options.Color, (TColorValue{0x0000FF, 255}));      // red as 0x00BBGGRR
        EXPECT_EQ(options.Background, (TColorValue{0x00FF00, 255})); // green
        EXPECT_EQ(options.Text, "123");
    }
}

TEST(ToolOptions, DoubleDashEndsOptionsAndALoneDashIsText) {
    // Before the double dash, -t still takes its value. After it, -s is plain text; read as an
    // option it would be refused for lacking a value.
    EXPECT_EQ(ParseCommandLine({"-t", "text", "--", "-s"}).Text, "-s");
    EXPECT_EQ(ParseCommandLine({"--", "--help"}).Help, false);
    EXPECT_EQ(ParseCommandLine({"-"}).Text, "-");
    // An option that needs a value takes the next argument whatever it begins with, so -x.png is
    // not looked up as an option.
    EXPECT_EQ(ParseCommandLine({"-o", "-x.png", "x"}).Output, "-x.png"); // a value may start with '-'
}

TEST(ToolOptions, EncodingsByNameAndNumber) {
    // Names match in either letter case, and the digits 0 to 5 stand for the same encodings as the
    // names, in the order of the first six rows.
    const std::pair<const char*, uint32_t> cases[] = {
        {"auto", 0}, {"numeric", 1}, {"alphanumeric", 2}, {"iso-8859-1", 3}, {"utf-8", 4}, {"utf-8-bom", 5},
        {"0", 0},    {"5", 5},       {"UTF-8", 4},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseEncoding(text), value) << text;
    // The whole string has to match: 12 starts with the valid digit 1 and is still refused. The
    // number 6 is the first past the end.
    for (const char* bad : {"6", "-1", "latin1", "", "12"}) EXPECT_FALSE(ParseEncoding(bad)) << bad;
}

TEST(ToolOptions, ColoursByHexDigitsNamesAndAlpha) {
    // Red moves to the low byte, so 123456 gives 0x563412. Short forms double each digit: #abc8
    // stands for AABBCC88, which gives colour 0xCCBBAA and alpha 0x88. The alpha digits come last,
    // and the # is optional.
    const std::tuple<const char*, int32_t, uint8_t> cases[] = {
        {"123456", 0x563412, 255},    {"#ABCDEF", 0xEFCDAB, 255},   {"#abc", 0xCCBBAA, 255},   {"abc", 0xCCBBAA, 255},
        {"12345678", 0x563412, 0x78}, {"#12345600", 0x563412, 0},   {"#abc8", 0xCCBBAA, 0x88}, {"black", 0x000000, 255},
        {"WHITE", 0xFFFFFF, 255},     {"Transparent", 0x0A0B0C, 0}, // the option's own colour at alpha 0
    };
    // The second argument is the colour that the name transparent falls back on. The other rows
    // expect colours different from it, so they also show that it is ignored there.
    for (const auto& [text, color, alpha] : cases)
        EXPECT_EQ(ParseColor(text, 0x0A0B0C), (TColorValue{color, alpha})) << text;
    // Three, four, six or eight hex digits are taken, so lengths 1 to 9 outside those fail. 0x1234
    // and +12345 have six characters and red has three, so these must be refused for a character
    // that is no hex digit, not for their length.
    for (const char* bad :
         {"12345", "1234567", "123456789", "#12345G", "", "#", "0x1234", "ab", "#abcde", "red", "transparen", "+12345"})
        EXPECT_FALSE(ParseColor(bad, 0)) << bad;
    // transparent keeps each option's default colour, so viewers without alpha show it.
    const TOptions options = ParseCommandLine({"--background", "transparent", "--color=transparent", "x"});
    // White is the background's default and black the colour's, so one word gives two different
    // colours, both at alpha 0.
    EXPECT_EQ(options.Background, (TColorValue{0xFFFFFF, 0}));
    EXPECT_EQ(options.Color, (TColorValue{0x000000, 0}));
}

TEST(ToolOptions, TypesByNameAndByExtension) {
    const std::pair<const char*, TOutputType> names[] = {
        {"png", TOutputType::Png},           {"BMP", TOutputType::Bmp},   {"svg", TOutputType::Svg},
        {"eps", TOutputType::Eps},           {"text", TOutputType::Text}, {"utf8", TOutputType::Utf8},
        {"ansiutf8", TOutputType::AnsiUtf8}, {"ANSI", TOutputType::Ansi},
    };
    for (const auto& [name, type] : names) EXPECT_EQ(ParseOutputType(name), type) << name;
    EXPECT_EQ(TypeFromFileName("x/picture.PNG"), TOutputType::Png);
    EXPECT_EQ(TypeFromFileName("picture.bmp"), TOutputType::Bmp);
    // The extension txt maps to the type whose name is text, so extensions and type names are not
    // one list.
    EXPECT_EQ(TypeFromFileName("grid.txt"), TOutputType::Text);
    // The dot belongs to the folder, so the file has no extension and no type comes back. In the
    // next line there is an extension, but no type for it.
    EXPECT_FALSE(TypeFromFileName("a.dir/picture"));
    EXPECT_FALSE(TypeFromFileName("picture.gif"));
    // The result is in lower case, without the dot, and is taken after the last dot of the last
    // path part: x.tar.GZ gives gz. A dot that begins or ends the name does not count, and both
    // kinds of slash end a folder.
    const std::pair<const char*, const char*> extensions[] = {
        {"picture.PDF", "pdf"},    {"a.dir/picture", ""}, {"a.dir\\picture", ""},
        {".profile", ""},          {"dir/.png", ""},      {"picture.", ""},
        {"x.tar.GZ", "gz"},        {"plain", ""},         {"-", ""},
        {"dir.v2/out.jpg", "jpg"},
    };
    for (const auto& [name, extension] : extensions) EXPECT_EQ(FileExtension(name), extension) << name;
}

TEST(ToolOptions, WrongCommandLinesNameTheProblem) {
    // An empty value differs from a missing one: -q with an empty string is an invalid number,
    // while a final -s needs a value. In the --scale row the option takes t as its value, so the
    // complaint is about a number and not about the text.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-s"}, "option '-s' needs a value"},
        {{"--size"}, "option '--size' needs a value"},
        {{"--help=yes"}, "option '--help' takes no value"},
        {{"-s", "12x", "t"}, "invalid number '12x' for -s"},
        {{"-q", "", "t"}, "invalid number '' for -q"},
        {{"-e", "7", "t"}, "invalid encoding '7'"},
        {{"-t", "gif", "t"}, "invalid type 'gif'"},
        {{"--color", "red", "t"}, "invalid colour 'red' for --color"},
        {{"--background", "#12345", "t"}, "invalid colour '#12345' for --background"},
        {{"-l", "X", "t"}, "invalid level 'X' for -l (L, M, Q or H)"},
        {{"--level", "LM", "t"}, "invalid level 'LM' for --level"},
        {{"--boost=1", "t"}, "option '--boost' takes no value"},
        {{"--scale", "t"}, "invalid number 't' for --scale"},
        {{"a", "b"}, "only one TEXT may be given"},
    };
    for (const auto& [arguments, message] : cases) {
        EXPECT_TRUE(TesseraTest::Throws<TUsageError>([&] { ParseCommandLine(arguments); },
                                                     [&](const TUsageError& error) {
                                                         // Searching backwards from position 0 can match at
                                                         // the start alone, so this is a prefix test. The
                                                         // message may go on after the expected words, as the
                                                         // one for --level does with its option list cut
                                                         // short here.
                                                         EXPECT_EQ(std::string(error.what()).rfind(message, 0), 0u)
                                                             << error.what();
                                                     }))
            << "accepted: " << message;
    }
}

TEST(ToolOptions, ValuesOutOfRangeNameTheOptionAndItsRange) {
    // The message repeats the option as it was typed, -s or --size, and the value as it was typed.
    // 99999999999 does not fit in 32 bits, yet it must get the range message with all its digits,
    // neither wrapped round nor called a malformed number.
    const std::pair<std::vector<std::string>, const char*> refused[] = {
        {{"-s", "0"}, "invalid picture size '0' for -s (1 to 26754 pixels)"},
        {{"-s", "-5"}, "invalid picture size '-5' for -s (1 to 26754 pixels)"},
        {{"--size=26755"}, "invalid picture size '26755' for --size (1 to 26754 pixels)"},
        {{"-s99999999999"}, "invalid picture size '99999999999' for -s (1 to 26754 pixels)"},
        {{"-q", "-1"}, "invalid quiet zone '-1' for -q (0 to 100 modules)"},
        {{"--quiet-zone", "101"}, "invalid quiet zone '101' for --quiet-zone (0 to 100 modules)"},
        {{"-j", "0"}, "invalid number of jobs '0' for -j (1 to 256)"},
        {{"--jobs=257"}, "invalid number of jobs '257' for --jobs (1 to 256)"},
        {{"-j", "40000"}, "invalid number of jobs '40000' for -j (1 to 256)"},
        {{"-o", ""}, "empty file name for -o (a file, a folder or '-')"},
        {{"--output="}, "empty file name for --output (a file, a folder or '-')"},
        {{"--scale", "0"}, "invalid scale '0' for --scale (1 to 26754 pixels per module)"},
        {{"--scale=26755"}, "invalid scale '26755' for --scale (1 to 26754 pixels per module)"},
        {{"-d", "0"}, "invalid resolution '0' for -d (1 to 1000000 dots per inch)"},
        {{"--dpi", "1000001"}, "invalid resolution '1000001' for --dpi (1 to 1000000 dots per inch)"},
        {{"-v", "0"}, "invalid version '0' for -v (1 to 40)"},
        {{"--min-version=41"}, "invalid version '41' for --min-version (1 to 40)"},
        {{"--mask", "8"}, "invalid mask '8' for --mask (0 to 7)"},
        {{"--mask", "-1"}, "invalid mask '-1' for --mask (0 to 7)"},
    };
    for (const auto& [arguments, message] : refused) {
        EXPECT_TRUE(TesseraTest::Throws<TUsageError>([&] { ParseCommandLine(arguments); }, message))
            << "accepted: " << message;
    }
    // The ends of each range are taken.
    const TOptions low =
        ParseCommandLine({"-s", "1", "-q", "0", "-j", "1", "--scale", "1", "-d1", "-v", "1", "--mask", "0", "x"});
    // The quiet zone and the mask start at 0 and the other ranges at 1, so a shared lower bound
    // would break one group or the other.
    EXPECT_EQ(low.Size, 1);
    EXPECT_EQ(low.QuietZone, 0);
    EXPECT_EQ(low.Jobs, 1);
    EXPECT_EQ(low.Scale, 1);
    EXPECT_EQ(low.Dpi, 1);
    EXPECT_EQ(low.MinVersion, 1);
    EXPECT_EQ(low.Mask, 0);
    // A leading plus is accepted in a number, while a colour refuses it.
    const TOptions high = ParseCommandLine({"-s", "+26754", "-q", "100", "-j", "256", "--scale=26754", "--dpi",
                                            "1000000", "--min-version=40", "--mask=7", "x"});
    EXPECT_EQ(high.Size, 26754);
    EXPECT_EQ(high.QuietZone, 100);
    EXPECT_EQ(high.Jobs, 256);
    EXPECT_EQ(high.Scale, 26754);
    EXPECT_EQ(high.Dpi, 1000000);
    EXPECT_EQ(high.MinVersion, 40);
    EXPECT_EQ(high.Mask, 7);
}

TEST(ToolOptions, SymbolOptionsAndFlags) {
    // Letters count in either case, and the numbers follow the order L, M, Q, H.
    const std::pair<const char*, int32_t> levels[] = {{"L", 0}, {"m", 1}, {"Q", 2}, {"h", 3}};
    for (const auto& [letter, level] : levels) EXPECT_EQ(ParseCommandLine({"-l", letter, "x"}).Level, level);
    const TOptions none = ParseCommandLine({"x"});
    // With just a text given, these must all test as not set, so that later code can tell an
    // option left out from one that was given.
    EXPECT_FALSE(none.Level || none.MinVersion || none.Mask || none.Dpi || none.Scale);
    EXPECT_FALSE(none.Boost || none.Optimize || none.Eci || none.SvgModuleUnits);
    const TOptions all = ParseCommandLine({"--boost", "--optimize", "--eci", "--svg-unit", "-lQ", "-v5", "x"});
    EXPECT_TRUE(all.Boost && all.Optimize && all.Eci && all.SvgModuleUnits);
    EXPECT_EQ(all.Level, 2);
    EXPECT_EQ(all.MinVersion, 5);
}

TEST(ToolText, GridAsLinesAndHalfBlocks) {
    QRCodeGenerator::TModuleGrid grid;
    grid.Rows = grid.Columns = 3;
    // The cells run row by row with 1 for dark: X.X, .XX, X.. from top to bottom. Rows 0 and 1
    // pair up as dark over light, light over dark and dark over dark, which draw the upper half,
    // the lower half and the full block. Row 2 adds the blank cell.
    grid.Cells = {1, 0, 1, 0, 1, 1, 1, 0, 0};
    EXPECT_EQ(GridAsText(grid), "X.X\n.XX\nX..\n");
    // Rows 0+1 share a line, row 2 has a light half below it.
    EXPECT_EQ(GridAsHalfBlocks(grid), "\xE2\x96\x80\xE2\x96\x84\xE2\x96\x88\n\xE2\x96\x80  \n");
    // A grid without rows gives an empty string, not even a line end.
    EXPECT_EQ(GridAsText(QRCodeGenerator::TModuleGrid{}), "");
    EXPECT_EQ(GridAsHalfBlocks(QRCodeGenerator::TModuleGrid{}), "");
}

// The terminal forms of qrencode's ANSIUTF8 and ANSI: light in ink on black,
// or colour codes where the colour changes.
TEST(ToolText, GridInTerminalColours) {
    QRCodeGenerator::TModuleGrid grid;
    grid.Rows = grid.Columns = 3;
    grid.Cells = {1, 0, 1, 0, 1, 1, 1, 0, 0};
    // Black background with bright white ink, then the reset. The ink draws light modules here, so
    // dark over light needs the lower half block, the opposite of the plain form. Each line sets
    // and resets its own colours.
    const std::string on = "\x1B[40;37;1m", off = "\x1B[0m";
    // Line 1: rows 0+1 = (dark, light) (light, dark) (dark, dark): lower ink, upper ink, space.
    // Line 2: row 2 = dark, light, light over a missing row drawn light.
    EXPECT_EQ(GridAsAnsiHalfBlocks(grid),
              on + "\xE2\x96\x84\xE2\x96\x80 " + off + "\n" + on + "\xE2\x96\x84\xE2\x96\x88\xE2\x96\x88" + off + "\n");
    // A module is two spaces on a coloured background. A code is written when the colour changes:
    // row 1, light then dark twice, has one dark code followed by four spaces. The reset before
    // each line end means that the next row must begin with a code again.
    const std::string dark = "\x1B[40m", light = "\x1B[47m";
    EXPECT_EQ(GridAsAnsi(grid), dark + "  " + light + "  " + dark + "  " + off + "\n" + light + "  " + dark + "    " +
                                    off + "\n" + dark + "  " + light + "    " + off + "\n");
    EXPECT_EQ(GridAsAnsi(QRCodeGenerator::TModuleGrid{}), "");
    EXPECT_EQ(GridAsAnsiHalfBlocks(QRCodeGenerator::TModuleGrid{}), "");
}
