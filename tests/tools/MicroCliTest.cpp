// --micro and --micro-auto as a user runs them: the text and half-block forms
// and a PNG show the generator's Micro QR grid (quiet zone 2 unless -q), a
// text no Micro QR symbol holds fails with status 1 and no file, auto turns to QR.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileText.h"
#include "PngDecode.h"
#include "ScratchFolder.h"
#include "generator/QCodeGenerator.h"

namespace fs = std::filesystem;

namespace {

// Runs the command-line tool in a scratch folder and compares what it draws with the grid that the
// in-process generator makes for the same text, Micro setting, level and quiet zone. Text output
// is compared as it is, while half blocks and PNG pixels are first turned back into rows of 'X'
// and '.'. Sizes are also checked against fixed numbers, because two equal grids alone would not
// show that the wrong symbol version was picked. Refused requests must give their message and
// leave no file.
class ToolMicro : public ::testing::Test {
protected:
    TesseraTest::TChildRun Run(const std::vector<std::string>& arguments) {
        TesseraTest::TChildStart start;
        start.Folder = Folder;
        return TesseraTest::RunChild(TESSERA_CLI, arguments, start);
    }
    const TesseraTest::TScratchFolder Scratch{"tessera-cli-micro"};
    const fs::path Folder = Scratch.Path();
};

// The grid of the library's generator for the text under the micro setting, as lines of 'X' and '.'.
std::string GridText(const std::string& text, int32_t micro, int32_t level, int32_t quietZone = -1) {
    QRCodeGenerator::TQCodeGenerator generator;
    // Widens char by char, which is right for ASCII only; the texts passed in this file are all
    // ASCII.
    generator.SetData(std::u16string(text.begin(), text.end()));
    // A negative value leaves the generator's own quiet zone, which the row counts below put at 2
    // for Micro QR and 4 for QR.
    if (quietZone >= 0) generator.SetQuietZone(quietZone);
    Varno::Common::QRCode::TSymbolOptions options;
    options.Micro = micro;
    options.Level = level;
    generator.SetOptions(options);
    const QRCodeGenerator::TModuleGrid grid = generator.GetMatrix();
    std::string lines;
    for (int32_t r = 0; r < grid.Rows; ++r) {
        for (int32_t c = 0; c < grid.Columns; ++c) lines += grid.IsBlack(r, c) ? 'X' : '.';
        lines += '\n';
    }
    return lines;
}

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

} // namespace

TEST_F(ToolMicro, TextFormsShowTheMicroGrid) {
    using Varno::Common::QRCode::kMicroAuto;
    using Varno::Common::QRCode::kMicroOn;
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Text;
        int32_t Micro, Level, QuietZone;
        // Symbol side plus the quiet zone on both sides: five digits fit the 11-module symbol, so
        // 11 + 2 * 2 = 15 rows, or 19 with -q 4.
        size_t Rows;
    };
    // One digit too many for the largest Micro symbol at level L, so --micro-auto gives a
    // 21-module QR symbol with its wider quiet zone.
    const std::string digits36(36, '3');
    const TCase cases[] = {
        {{"--micro", "-t", "text", "12345"}, "12345", kMicroOn, 0, -1, 11 + 4},
        {{"--micro", "-q", "4", "-t", "text", "12345"}, "12345", kMicroOn, 0, 4, 11 + 8},
        {{"--micro", "-l", "M", "-t", "text", "HELLO WORLD"}, "HELLO WORLD", kMicroOn, 1, -1, 15 + 4},
        {{"--micro", "-l", "q", "-t", "text", "micro"}, "micro", kMicroOn, 2, -1, 17 + 4},
        {{"--micro-auto", "-t", "text", "A1"}, "A1", kMicroAuto, 0, -1, 13 + 4},
        {{"--micro-auto", "-t", "text", digits36}, digits36, kMicroAuto, 0, -1, 21 + 8},
    };
    for (const TCase& c : cases) {
        const TesseraTest::TChildRun run = Run(c.Arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Out, GridText(c.Text, c.Micro, c.Level, c.QuietZone)) << c.Text;
        EXPECT_EQ(LineCount(run.Out), c.Rows) << c.Text;
    }
    // Half blocks, two rows a line, read back: the upper half is the even row.
    const TesseraTest::TChildRun utf8 = Run({"--micro", "-t", "utf8", "12345"});
    ASSERT_EQ(utf8.ExitCode, 0) << utf8.Err;
    // 15 rows at two a line round up to 8 lines.
    EXPECT_EQ(LineCount(utf8.Out), (11 + 4 + 1) / 2u);
    // Each line end opens a new entry, so the final one leaves an empty entry at the back, which
    // the joining loop below skips.
    std::vector<std::string> upper(1), lower(1);
    for (size_t at = 0; at < utf8.Out.size();) {
        if (utf8.Out[at] == '\n') {
            upper.emplace_back();
            lower.emplace_back();
            ++at;
            continue;
        }
        // A space is one byte, each block character three bytes in UTF-8; the cell's size then
        // moves the position on.
        const std::string cell = utf8.Out[at] == ' ' ? " " : utf8.Out.substr(at, 3);
        at += cell.size();
        upper.back() += cell == "\u2580" || cell == "\u2588" ? 'X' : '.';
        lower.back() += cell == "\u2584" || cell == "\u2588" ? 'X' : '.';
    }
    std::string rows;
    for (size_t line = 0; line + 1 < upper.size(); ++line) rows += upper[line] + "\n" + lower[line] + "\n";
    const std::string grid = GridText("12345", Varno::Common::QRCode::kMicroOn, 0);
    // The 8 lines unfold to 16 rows but the grid has 15, so the lower half of the last line is
    // padding and is cut off before comparing.
    EXPECT_EQ(rows.substr(0, grid.size()), grid);
}

TEST_F(ToolMicro, PngAtOnePixelPerModuleIsTheGrid) {
    const TesseraTest::TChildRun run = Run({"--micro", "--scale", "1", "-o", "m.png", "HELLO"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const Testing::TDecodedPng png = Testing::DecodePng(TesseraTest::ReadBytes(Folder / "m.png"));
    ASSERT_TRUE(png.Ok) << png.Error;
    ASSERT_EQ(png.Width, 13u + 4); // M2
    std::string lines;
    for (uint32_t y = 0; y < png.Height; ++y) {
        // Only the first channel of each pixel is looked at, and 0 there counts as dark.
        for (uint32_t x = 0; x < png.Width; ++x)
            lines += png.Pixels[(static_cast<size_t>(y) * png.Width + x) * static_cast<size_t>(png.Channels)] == 0
                         ? 'X'
                         : '.';
        lines += '\n';
    }
    EXPECT_EQ(lines, GridText("HELLO", Varno::Common::QRCode::kMicroOn, 0));
}

TEST_F(ToolMicro, WhatNoMicroSymbolHoldsFailsWithoutAFile) {
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Message;
    };
    // 36 digits make 12 groups of 10 bits, 120, plus 9 bits of header: 129, one over the limit.
    // Level H, mask 5 and version 5 exist in QR, so these cases show that the Micro limits are
    // applied.
    const TCase cases[] = {
        {{"--micro", "-o", "x.png", std::string(36, '1')},
         "The text does not fit any Micro QR symbol at level L: it needs 129 bits of data, M4-L holds 128."},
        {{"--micro", "-l", "H", "-o", "x.png", "1"}, "Micro QR has no level H: its levels are L, M and Q."},
        {{"--micro", "--mask", "5", "-o", "x.png", "1"}, "Micro QR has masks 0 .. 3 only."},
        {{"--micro", "-v", "5", "-o", "x.png", "1"}, "Micro QR has versions M1 .. M4 (1 .. 4) only."},
    };
    for (const TCase& c : cases) {
        const TesseraTest::TChildRun run = Run(c.Arguments);
        EXPECT_EQ(run.ExitCode, 1) << c.Message;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        // The cases share one folder and file name, so a file left by one would fail the later
        // ones too.
        EXPECT_FALSE(fs::exists(Folder / "x.png")) << c.Message;
    }
}
