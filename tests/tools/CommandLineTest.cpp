// The tool's option parsing and text drawing, without running the tool.

#include <gtest/gtest.h>

#include "CommandLine.h"
#include "GridText.h"
#include "ExpectThrow.h"

using namespace Tessera::Tool;

TEST(ToolOptions, ShortLongAttachedAndSeparateValuesMeanTheSame) {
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
        EXPECT_EQ(options.Color, 0x0000FF);      // red as 0x00BBGGRR
        EXPECT_EQ(options.Background, 0x00FF00); // green
        EXPECT_EQ(options.Text, "123");
    }
}

TEST(ToolOptions, DoubleDashEndsOptionsAndALoneDashIsText) {
    EXPECT_EQ(ParseCommandLine({"-t", "text", "--", "-s"}).Text, "-s");
    EXPECT_EQ(ParseCommandLine({"--", "--help"}).Help, false);
    EXPECT_EQ(ParseCommandLine({"-"}).Text, "-");
    EXPECT_EQ(ParseCommandLine({"-o", "-x.png", "x"}).Output, "-x.png"); // a value may start with '-'
}

TEST(ToolOptions, EncodingsByNameAndNumber) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"auto", 0}, {"numeric", 1}, {"alphanumeric", 2}, {"iso-8859-1", 3}, {"utf-8", 4}, {"utf-8-bom", 5},
        {"0", 0},    {"5", 5},       {"UTF-8", 4},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseEncoding(text), value) << text;
    for (const char* bad : {"6", "-1", "latin1", "", "12"}) EXPECT_FALSE(ParseEncoding(bad)) << bad;
}

TEST(ToolOptions, ColoursAndTypes) {
    EXPECT_EQ(ParseColor("123456"), 0x563412);
    EXPECT_EQ(ParseColor("#ABCDEF"), 0xEFCDAB);
    for (const char* bad : {"12345", "1234567", "#12345G", "", "#", "0x1234"}) EXPECT_FALSE(ParseColor(bad)) << bad;
    EXPECT_EQ(TypeFromFileName("x/picture.PNG"), TOutputType::Png);
    EXPECT_EQ(TypeFromFileName("picture.bmp"), TOutputType::Bmp);
    EXPECT_EQ(TypeFromFileName("grid.txt"), TOutputType::Text);
    EXPECT_FALSE(TypeFromFileName("a.dir/picture"));
    EXPECT_FALSE(TypeFromFileName("picture.gif"));
}

TEST(ToolOptions, WrongCommandLinesNameTheProblem) {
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
        {{"a", "b"}, "only one TEXT may be given"},
    };
    for (const auto& [arguments, message] : cases) {
        EXPECT_TRUE(TesseraTest::Throws<TUsageError>([&] { ParseCommandLine(arguments); },
                                                     [&](const TUsageError& error) {
                                                         EXPECT_EQ(std::string(error.what()).rfind(message, 0), 0u)
                                                             << error.what();
                                                     }))
            << "accepted: " << message;
    }
}

TEST(ToolOptions, ValuesOutOfRangeNameTheOptionAndItsRange) {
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
    };
    for (const auto& [arguments, message] : refused) {
        EXPECT_TRUE(TesseraTest::Throws<TUsageError>([&] { ParseCommandLine(arguments); }, message))
            << "accepted: " << message;
    }
    // The ends of each range are taken.
    const TOptions low = ParseCommandLine({"-s", "1", "-q", "0", "-j", "1", "x"});
    EXPECT_EQ(low.Size, 1);
    EXPECT_EQ(low.QuietZone, 0);
    EXPECT_EQ(low.Jobs, 1);
    const TOptions high = ParseCommandLine({"-s", "+26754", "-q", "100", "-j", "256", "x"});
    EXPECT_EQ(high.Size, 26754);
    EXPECT_EQ(high.QuietZone, 100);
    EXPECT_EQ(high.Jobs, 256);
}

TEST(ToolText, GridAsLinesAndHalfBlocks) {
    QRCodeGenerator::TModuleGrid grid;
    grid.Rows = grid.Columns = 3;
    grid.Cells = {1, 0, 1, 0, 1, 1, 1, 0, 0};
    EXPECT_EQ(GridAsText(grid), "X.X\n.XX\nX..\n");
    // Rows 0+1 share a line, row 2 has a light half below it.
    EXPECT_EQ(GridAsHalfBlocks(grid), "\xE2\x96\x80\xE2\x96\x84\xE2\x96\x88\n\xE2\x96\x80  \n");
    EXPECT_EQ(GridAsText(QRCodeGenerator::TModuleGrid{}), "");
    EXPECT_EQ(GridAsHalfBlocks(QRCodeGenerator::TModuleGrid{}), "");
}
