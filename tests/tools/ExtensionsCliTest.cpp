// The tool's extensions as a user runs them: --scale, text from a pipe,
// refused extensions, terminal colours, colour names and alpha, the DPI,
// SVG module units and the symbol options; each picture read back by libpng
// or decoded by zbar, each refusal a status 2 that leaves no file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileText.h"
#include "GridTextPicture.h"
#include "PictureCheck.h"
#include "PngDecode.h"
#include "QrDecode.h"
#include "ScratchFolder.h"
#include "generator/QCodeGenerator.h"

namespace fs = std::filesystem;

namespace {

using TRun = TesseraTest::TChildRun;

// Googletest builds a new object for each test, so each gets its own scratch folder. The tool runs
// with that folder as its working directory, which is why the tests can pass bare names such as
// a.png and then look for the results with Bytes and Entries.
class ToolExtensions : public ::testing::Test {
protected:
    // The arguments go to the child as a list, so a line end inside a text needs no quoting. The
    // input becomes the child's standard input; when it is left out, a command without a text
    // finds that input empty.
    TRun Run(const std::vector<std::string>& arguments, const std::string& input = "") {
        TesseraTest::TChildStart start;
        start.Folder = Folder;
        start.Input = input;
        return TesseraTest::RunChild(TESSERA_CLI, arguments, start);
    }
    // For commands that need a pipe, a redirection or another program. It runs in the same folder
    // as Run, so files made either way can be compared.
    TRun Shell(const std::string& command) {
        TesseraTest::TChildStart start;
        start.Folder = Folder;
        return TesseraTest::RunShell(command, start);
    }
    std::vector<uint8_t> Bytes(const std::string& name) const { return TesseraTest::ReadBytes(Folder / name); }
    // Lists files and folders at any depth by their path below the scratch folder. The directory
    // walk has no fixed order, so a set makes two listings comparable, and equal listings before
    // and after a run show that it left nothing new behind.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(Folder))
            names.insert(fs::relative(entry.path(), Folder).string());
        return names;
    }

    // Members are initialised in the order of their declaration, and Folder is made from Scratch,
    // so Scratch has to stay first.
    const TesseraTest::TScratchFolder Scratch{"tessera-cli-ext"};
    const fs::path Folder = Scratch.Path();
};

using TesseraTest::GridText;

// A grid of lines of 'X' and '.' decoded by zbar.
std::vector<std::string> DecodeGridText(const std::string& text, int k = 4) {
    const TesseraTest::TGreyPicture picture = TesseraTest::GridTextPicture(text, k);
    // Text that makes no picture gives an empty list. A caller that expects one decoded text then
    // fails on the comparison.
    if (picture.Grey.empty()) return {};
    return Testing::DecodeQr(picture.Width, picture.Height, picture.Grey);
}

// Reads the ANSI form back: "  " cells on ESC[40m (dark) or ESC[47m (light).
std::string AnsiAsGridText(const std::string& ansi) {
    std::string text;
    // The colour is kept from cell to cell, because the tool writes a code just where the colour
    // changes. A reset leaves it alone, which does no harm as each row starts with a code of its
    // own.
    bool dark = false;
    for (size_t at = 0; at < ansi.size();) {
        if (ansi.compare(at, 5, "\x1B[40m") == 0 || ansi.compare(at, 5, "\x1B[47m") == 0) {
            // The digit at index 3 tells the two codes apart: 0 in ESC[40m for dark, 7 in ESC[47m
            // for light.
            dark = ansi[at + 3] == '0';
            at += 5;
        } else if (ansi.compare(at, 4, "\x1B[0m") == 0) {
            at += 4;
        } else if (ansi.compare(at, 2, "  ") == 0) {
            text += dark ? 'X' : '.';
            at += 2;
        } else if (ansi[at] == '\n') {
            text += '\n';
            ++at;
        } else {
            // ADD_FAILURE records the failure and carries on, and nothing has moved the position
            // forward, so without the return the loop would never end.
            ADD_FAILURE() << "unexpected byte " << int(ansi[at]) << " at " << at;
            return text;
        }
    }
    return text;
}

// Reads half blocks back into module rows: each cell two modules, ink for
// the modules inkIs names. Escape sequences are skipped.
std::string HalfBlocksAsGridText(const std::string& blocks, bool lightInk) {
    // One printed line holds two module rows. They are built side by side in top and bottom and
    // stored when the line end comes, so a last line without a line end would not be counted.
    std::vector<std::string> upper, lower;
    std::string top, bottom;
    // The two terminal forms are opposites. With light ink the lower half block means a dark
    // module over a light one; with dark ink it means light over dark.
    const char ink = lightInk ? '.' : 'X', background = lightInk ? 'X' : '.';
    for (size_t at = 0; at < blocks.size();) {
        if (blocks[at] == '\x1B') {
            // The colour sequences end in the letter m, so reading goes on just behind it.
            at = blocks.find('m', at) + 1;
        } else if (blocks[at] == '\n') {
            upper.push_back(top), lower.push_back(bottom), top.clear(), bottom.clear();
            ++at;
        } else if (blocks[at] == ' ') {
            top += background, bottom += background, ++at;
        } else {
            // The block characters take three bytes each in UTF-8, while the blank handled above
            // takes one. The full block counts as ink in both halves.
            const std::string cell = blocks.substr(at, 3);
            top += cell == "\xE2\x96\x80" || cell == "\xE2\x96\x88" ? ink : background;
            bottom += cell == "\xE2\x96\x84" || cell == "\xE2\x96\x88" ? ink : background;
            at += 3;
        }
    }
    std::string text;
    // The result has an even number of rows. A grid of 29 rows is printed on 15 lines and comes
    // back as 30, which is why callers add a light row to what they expect.
    for (size_t i = 0; i < upper.size(); ++i) text += upper[i] + "\n" + lower[i] + "\n";
    return text;
}

// Any PNG (a peer's too: grey or indexed) as zbar reads it.
std::vector<std::string> DecodePng(const std::vector<uint8_t>& bytes) {
    const Testing::TRgbaPng png = Testing::DecodePngRgba(bytes);
    EXPECT_TRUE(png.Ok) << png.Error;
    // The width is widened before the multiplication, so the product is formed in size_t and not
    // in the narrower type of the picture's sides.
    std::vector<uint8_t> grey(static_cast<size_t>(png.Width) * png.Height);
    // The green channel stands in for grey, which is enough for black on white. Alpha is not
    // looked at.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = png.Rgba[4 * i + 1];
    return Testing::DecodeQr(static_cast<int32_t>(png.Width), static_cast<int32_t>(png.Height), grey);
}

// Makes the expected grid straight from the generator, without the tool. The quiet zone of 4
// matches the tool's own default, so the result can be compared with its text output character by
// character.
QRCodeGenerator::TModuleGrid Grid(const std::u16string& text, const Varno::Common::QRCode::TSymbolOptions& options,
                                  int32_t quietZone = 4) {
    QRCodeGenerator::TQCodeGenerator generator;
    generator.SetData(text);
    generator.SetQuietZone(quietZone);
    generator.SetOptions(options);
    return generator.GetMatrix();
}

} // namespace

TEST_F(ToolExtensions, WrongCommandLinesExitTwoAndLeaveNoFile) {
    // The row with --scale 1000 needs the symbol first: HELLO has 21 modules, the quiet zone adds
    // 4 on each side, and 29 times 1000 is over the limit of 26754. This refusal therefore depends
    // on the text as well as on the options.
    const struct {
        std::vector<std::string> Arguments;
        std::string Input;
        const char* Message;
    } cases[] = {
        {{"-s", "100", "--scale", "2", "-o", "a.png", "x"}, "", "give either -s (the picture side) or --scale"},
        {{"-o", "x.pdf", "HELLO"}, "", "cannot write .pdf files ('x.pdf'): the tool writes .png, .bmp, .svg"},
        {{"-o", "dir/x.JPG", "HELLO"}, "", "cannot write .jpg files"},
        {{"-o", "x.webp", "HELLO"}, "", "cannot write .webp files"},
        {{"--scale", "1000", "-o", "big.png", "HELLO"},
         "",
         "--scale 1000 makes a picture of 29000 pixels for this symbol of 29 modules; the most is 26754"},
        {{"-o", "x.png"}, "", "no text given: standard input is empty"},
        {{"-l", "Z", "HELLO"}, "", "invalid level 'Z' for -l (L, M, Q or H)"},
        {{"--mask", "9", "HELLO"}, "", "invalid mask '9' for --mask (0 to 7)"},
        {{"-v", "41", "HELLO"}, "", "invalid version '41' for -v (1 to 40)"},
        {{"-d", "0", "HELLO"}, "", "invalid resolution '0' for -d (1 to 1000000 dots per inch)"},
        {{"--color", "nope", "HELLO"}, "", "invalid colour 'nope' for --color"},
        {{"--background", "#12345", "HELLO"}, "", "invalid colour '#12345' for --background"},
        {{"-t", "ansi256", "HELLO"}, "", "invalid type 'ansi256'"},
        {{"--parts", "1", "-o", "p.png", "HELLO"}, "", "invalid number of symbols '1' for --parts (2 to 16)"},
        {{"--parts", "17", "-o", "p.png", "HELLO"}, "", "invalid number of symbols '17' for --parts (2 to 16)"},
        {{"--parts", "2", "HELLO"}, "", "--parts needs -o NAME: the symbols go to NAME-01 .. beside it"},
        {{"--parts", "2", "-o", "-", "HELLO"}, "", "--parts needs -o NAME"},
        {{"--parts", "2", "--batch", "list.txt", "-o", "folder"}, "", "--parts makes the symbols of one text"},
    };
    const std::set<std::string> before = Entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        const TRun run = Run(c.Arguments, c.Input);
        EXPECT_EQ(run.ExitCode, 2) << run.Err;
        // Checks the start of the message, so a row may stop early, as the ones for .jpg and .webp
        // do.
        EXPECT_EQ(run.Err.rfind(std::string("tessera: ") + c.Message, 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find("Try 'tessera --help'"), std::string::npos);
        EXPECT_EQ(run.Out, "");
        // The whole listing is compared, so a folder made for dir/x.JPG before the refusal would
        // fail the test too.
        EXPECT_EQ(Entries(), before);
    }
}

TEST_F(ToolExtensions, ScaleMakesWholeModulesOfTheSymbolsOwnCount) {
    // Side is the modules with the quiet zone, times the scale. HELLO WORLD has 21 modules, and 21
    // + 8 = 29, times 3 is 87. A hundred letters a need version 5 with 37 modules: 37 + 2 = 39,
    // times 2 is 78. Level H raises HELLO WORLD to version 2: 25 + 8 = 33, times 2 is 66.
    const struct {
        std::vector<std::string> Scaled, Sized; // the same picture by --scale and by -s
        int32_t Side;
    } cases[] = {
        {{"--scale", "3", "HELLO WORLD"}, {"-s", "87", "HELLO WORLD"}, 29 * 3},
        {{"--scale=5", "-q", "0", "HELLO WORLD"}, {"-s", "105", "-q", "0", "HELLO WORLD"}, 21 * 5},
        {{"--scale", "2", "-q", "1", std::string(100, 'a')}, {"-s78", "-q1", std::string(100, 'a')}, 39 * 2},
        {{"--scale", "1", "HELLO WORLD"}, {"-s", "29", "HELLO WORLD"}, 29},
        {{"--scale", "2", "-l", "H", "HELLO WORLD"}, {"-s", "66", "-l", "H", "HELLO WORLD"}, 33 * 2}, // version 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Side);
        std::vector<std::string> scaled = c.Scaled, sized = c.Sized;
        scaled.insert(scaled.begin(), {"-o", "scaled.png"});
        sized.insert(sized.begin(), {"-o", "sized.png"});
        // The file names are used again in each round. If a failed run did not stop the test, the
        // pictures of the round before would be read in its place.
        ASSERT_EQ(Run(scaled).ExitCode, 0);
        ASSERT_EQ(Run(sized).ExitCode, 0);
        const TesseraTest::TPicture picture = TesseraTest::ReadPng(Bytes("scaled.png"));
        EXPECT_EQ(picture.Width, c.Side);
        EXPECT_EQ(picture.Height, c.Side);
        // Equal bytes say more than equal sides: --scale must lead to the very picture that -s
        // gives for the computed size.
        EXPECT_EQ(Bytes("scaled.png"), Bytes("sized.png"));
    }
    // SVG and EPS take the side in pixels and points.
    EXPECT_NE(Run({"-t", "svg", "--scale", "4", "HELLO WORLD"}).Out.find("width=\"116\" height=\"116\""),
              std::string::npos);
    // 29 modules times 4 is 116, here in points.
    EXPECT_NE(Run({"-t", "eps", "--scale", "4", "HELLO WORLD"}).Out.find("%%BoundingBox: 0 0 116 116\n"),
              std::string::npos);
    // A batch: each line by its own module count.
    TesseraTest::WriteFile(Folder / "list.txt", "HELLO WORLD\n" + std::string(100, 'a') + "\n");
    // The pictures are named after the line numbers. One scale gives 29 * 2 = 58 pixels for the
    // first line and 90 for the second, where a fixed size would make them equal.
    ASSERT_EQ(Run({"--batch", "list.txt", "-o", "out", "--scale", "2"}).ExitCode, 0);
    EXPECT_EQ(TesseraTest::ReadPng(Bytes("out/1.png")).Width, 58);
    EXPECT_EQ(TesseraTest::ReadPng(Bytes("out/2.png")).Width, 90); // version 5 and the quiet zone: 45 modules
}

// Piped text is taken byte for byte, its line end included, as qrencode takes it.
TEST_F(ToolExtensions, TextFromAPipeKeepsItsBytesAsQrencodeDoes) {
    const TRun piped = Run({"-t", "text"}, "HELLO\n");
    ASSERT_EQ(piped.ExitCode, 0) << piped.Err;
    // This and the next check belong together: the piped text equals the argument with the line
    // end and differs from the one without it, so the line end is really in the symbol.
    EXPECT_EQ(piped.Out, Run({"-t", "text", "HELLO\n"}).Out);
    EXPECT_NE(piped.Out, Run({"-t", "text", "HELLO"}).Out);
    // The shell's echo adds the line end. The tool's path is in quotes so that a blank in it does
    // not split the command.
    ASSERT_EQ(Shell(std::string("echo 'HELLO WORLD' | '") + TESSERA_CLI + "' -o piped.png").ExitCode, 0);
    EXPECT_EQ(TesseraTest::DecodeQr(TesseraTest::ReadPng(Bytes("piped.png"))),
              std::vector<std::string>{"HELLO WORLD\n"});
    // -i - keeps its documented rule: one final line end dropped.
    EXPECT_EQ(Run({"-t", "text", "-i", "-"}, "HELLO\n").Out, Run({"-t", "text", "HELLO"}).Out);
    // The shell's command -v gives status 0 when the program is found. On a machine without
    // qrencode this part is skipped and the checks above still count.
    if (!TesseraTest::RunShell("command -v qrencode >/dev/null").ExitCode) {
        ASSERT_EQ(Shell("echo 'HELLO WORLD' | qrencode -o peer.png").ExitCode, 0);
        EXPECT_EQ(DecodePng(Bytes("peer.png")), std::vector<std::string>{"HELLO WORLD\n"})
            << "qrencode takes the line end too";
    }
}

// A folder as standard input fails to read (EISDIR): that is said, not taken for an empty text.
TEST_F(ToolExtensions, AStandardInputThatCannotBeReadSaysSo) {
    // Three ways lead to standard input: no text at all, -i with a dash, and --batch with a dash.
    // Each must report the failed read.
    for (const char* arguments : {"-t text", "-t text -i -", "--batch - -o out"}) {
        SCOPED_TRACE(arguments);
        // The shell can open a folder for reading, so the tool does start and the failure comes
        // with its first read. Errors are sent to the output, which is why the message is looked
        // for in Out.
        const TRun run = Shell(std::string("'") + TESSERA_CLI + "' " + arguments + " < . 2>&1");
        // Status 1, not 2: the command line is right and the work failed.
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Out.rfind("tessera: cannot read standard input", 0), 0u) << run.Out;
    }
}

TEST_F(ToolExtensions, TerminalFormsReadBackAsTheGrid) {
    const std::string grid = Run({"-t", "text", "HELLO WORLD"}).Out;
    ASSERT_FALSE(grid.empty());
    const TRun ansi = Run({"-t", "ansi", "HELLO WORLD"});
    ASSERT_EQ(ansi.ExitCode, 0);
    EXPECT_EQ(AnsiAsGridText(ansi.Out), grid);
    const TRun ansiUtf8 = Run({"-t", "ansiutf8", "HELLO WORLD"});
    ASSERT_EQ(ansiUtf8.ExitCode, 0);
    // 29 rows: the last line's lower half is a light row below the quiet zone.
    EXPECT_EQ(HalfBlocksAsGridText(ansiUtf8.Out, true), grid + std::string(29, '.') + "\n");
    // Dark ink this time, hence false. The added row is the same one: 15 printed lines hold 30
    // rows and the grid has 29.
    EXPECT_EQ(HalfBlocksAsGridText(Run({"-t", "utf8", "HELLO WORLD"}).Out, false), grid + std::string(29, '.') + "\n");
    // The forms above are compared with this grid, so decoding it once vouches for all of them.
    EXPECT_EQ(DecodeGridText(grid), std::vector<std::string>{"HELLO WORLD"});
    // qrencode's own ANSI and ANSIUTF8 read back with the same readers: the same conventions.
    if (!TesseraTest::RunShell("command -v qrencode >/dev/null").ExitCode) {
        const std::string peerAnsi = Shell("qrencode -t ANSI -o - 'HELLO WORLD'").Out;
        // The peer's output is compared by its decoded text and not by its modules, so qrencode is
        // free to choose another symbol for the same text.
        EXPECT_EQ(DecodeGridText(AnsiAsGridText(peerAnsi)), std::vector<std::string>{"HELLO WORLD"});
        const std::string peerUtf8 = Shell("qrencode -t ANSIUTF8 -o - 'HELLO WORLD'").Out;
        EXPECT_EQ(DecodeGridText(HalfBlocksAsGridText(peerUtf8, true)), std::vector<std::string>{"HELLO WORLD"});
    }
}

TEST_F(ToolExtensions, ColoursAlphaAndDpiReachThePictures) {
    ASSERT_EQ(
        Run({"-o", "a.png", "-s", "58", "--color", "#f00", "--background", "transparent", "-d", "300", "HELLO WORLD"})
            .ExitCode,
        0);
    // The picture has 58 pixels for 29 modules, so 2 for each. The quiet zone covers pixels 0 to
    // 7, and pixel 8, 8 is the first one of the finder pattern.
    Testing::TRgbaPng png = Testing::DecodePngRgba(Bytes("a.png"));
    ASSERT_TRUE(png.Ok) << png.Error;
    // Colour type 2 is true colour, where PNG marks one colour as fully transparent. That suffices
    // for alpha 0. The half transparent background further down needs type 3, whose palette
    // entries can have an alpha each.
    EXPECT_EQ(png.ColorType, 2);
    EXPECT_TRUE(png.HasTransparency);
    // PNG stores pixels per metre: 300 / 0.0254 is about 11811.02, stored as 11811.
    EXPECT_EQ(png.ResolutionX, 11811u);
    EXPECT_EQ(png.PixelAt(0, 0), 0x00FFFFFFu); // quiet zone: white, fully transparent
    EXPECT_EQ(png.PixelAt(8, 8), 0xFFFF0000u); // finder corner: opaque red
    ASSERT_EQ(Run({"-o", "b.png", "-s", "58", "--color", "black", "--background", "FFFFFF80", "HELLO WORLD"}).ExitCode,
              0);
    png = Testing::DecodePngRgba(Bytes("b.png"));
    EXPECT_EQ(png.ColorType, 3);
    // Alpha is typed last, as the 80 in FFFFFF80, and stands in the top byte of the value read
    // back.
    EXPECT_EQ(png.PixelAt(0, 0), 0x80FFFFFFu);
    EXPECT_EQ(png.PixelAt(8, 8), 0xFF000000u);
    EXPECT_FALSE(png.HasResolution);
    // BMP: neither alpha nor resolution, the bytes of the opaque colours.
    ASSERT_EQ(Run({"-o", "a.bmp", "--background", "transparent", "-d", "300", "HELLO"}).ExitCode, 0);
    // Named without colours, this run uses the defaults. The transparent background of the first
    // run keeps the default white, so both files must agree byte for byte.
    ASSERT_EQ(Run({"-o", "b.bmp", "HELLO"}).ExitCode, 0);
    EXPECT_EQ(Bytes("a.bmp"), Bytes("b.bmp"));
    // SVG and EPS draw no background for a transparent light colour.
    const std::string svg = Run({"-t", "svg", "--background", "transparent", "--color", "#12345680", "HELLO"}).Out;
    EXPECT_EQ(svg.find("<rect"), std::string::npos) << svg;
    // Alpha 0x80 is 128, and 128 / 255 rounds to .502.
    EXPECT_NE(svg.find("<path stroke=\"#123456\" stroke-opacity=\".502\" d=\"M"), std::string::npos) << svg;
    const std::string eps = Run({"-t", "eps", "--background", "00000000", "HELLO"}).Out;
    EXPECT_EQ(eps.find("0 0 29 29 rectfill"), std::string::npos) << eps;
    // The counterpart of the check before it: an opaque background does write this line, so its
    // absence above means something and is not just a misspelt search text.
    EXPECT_NE(Run({"-t", "eps", "HELLO"}).Out.find("0 0 29 29 rectfill"), std::string::npos);
    // --svg-unit: the view box alone.
    const std::string free = Run({"-t", "svg", "--svg-unit", "HELLO"}).Out;
    // The view box follows the namespace directly, which leaves no room for a width or height
    // between them.
    EXPECT_EQ(free.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 29 29\" ", 0), 0u) << free;
}

// Each symbol option of the tool reaches the generator's option of that name:
// the tool's grid is the generator's with those options, and decodes.
TEST_F(ToolExtensions, SymbolOptionsGiveTheGeneratorsSymbol) {
    using Varno::Common::QRCode::TSymbolOptions;
    // Builds the options inside the table from a small change to the defaults, so each row shows
    // the one field that its arguments should set.
    const auto with = [](auto change) {
        TSymbolOptions options;
        change(options);
        return options;
    };
    // The 300 digits take 1000 bits in numeric mode, at ten bits for three digits, but 2400 as
    // bytes. Changing mode twice costs far less than that, so --optimize has something to gain.
    const std::string mixed = "ABC" + std::string(300, '1') + "abc";
    const struct {
        std::vector<std::string> Arguments;
        std::string Text;
        TSymbolOptions Options;
    } cases[] = {
        {{"-l", "M"}, "HELLO WORLD", with([](TSymbolOptions& o) { o.Level = 1; })},
        {{"--level=q"}, "HELLO WORLD", with([](TSymbolOptions& o) { o.Level = 2; })},
        {{"-lH"}, "HELLO WORLD", with([](TSymbolOptions& o) { o.Level = 3; })},
        {{"--boost"}, "HELLO WORLD", with([](TSymbolOptions& o) { o.BoostLevel = true; })},
        {{"-v", "7"}, "HELLO WORLD", with([](TSymbolOptions& o) { o.MinVersion = 7; })},
        {{"--mask", "5"}, "HELLO WORLD", with([](TSymbolOptions& o) { o.Mask = 5; })},
        {{"--optimize"}, mixed, with([](TSymbolOptions& o) { o.OptimalSegments = true; })},
        {{"--eci", "-e", "utf-8"}, "gr\xC3\xBC\xC3\x9F", with([](TSymbolOptions& o) { o.Eci = true; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments[0]);
        std::vector<std::string> arguments = c.Arguments;
        // The text goes last, behind a double dash, so it can never be read as an option.
        arguments.insert(arguments.end(), {"-t", "text", "--", c.Text});
        const TRun run = Run(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        std::u16string text;
        // Goes through unsigned char because a plain char may be signed, and a byte from 0x80 up
        // would then widen to a wrong character.
        for (const char ch : c.Text) text += static_cast<char16_t>(static_cast<unsigned char>(ch));
        // The argument is UTF-8, where each of the two last letters takes two bytes. Widening byte
        // by byte would give six characters, so the four real ones are set here.
        if (c.Options.Eci) text = u"gr\u00FC\u00DF";
        TSymbolOptions options = c.Options;
        QRCodeGenerator::TQCodeGenerator generator;
        generator.SetData(text);
        // 4 is the number of utf-8, the encoding that this row's arguments ask for with -e.
        if (c.Options.Eci) generator.SetEncoding(4);
        generator.SetOptions(options);
        EXPECT_EQ(run.Out, GridText(generator.GetMatrix()));
        // Without this, an option that had no effect on either side would pass the comparison
        // above.
        EXPECT_NE(run.Out, GridText(Grid(text, TSymbolOptions{}))) << "the option changes the symbol";
        EXPECT_EQ(DecodeGridText(run.Out), std::vector<std::string>{c.Text});
    }
    // The optimal segments make a smaller symbol of the mixed text.
    EXPECT_LT(Run({"--optimize", "-t", "text", mixed}).Out.size(), Run({"-t", "text", mixed}).Out.size());
}

// Each tool's --help and man page name the same options, and every man page
// renders without a warning.
TEST_F(ToolExtensions, HelpAndManPagesListEveryOption) {
    // The second group is the option name. It must follow the start or one of a blank, comma or
    // opening bracket, so dashes inside a word do not count, and neither does the bare double
    // dash.
    const std::regex option(R"((^|[ ,\[(])(--[a-z][a-z0-9-]+))");
    const auto options = [&](const std::string& text) {
        std::set<std::string> names;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
            names.insert((*it)[2]);
        return names;
    };
    const std::pair<const char*, const char*> tools[] = {{TESSERA_CLI, "tessera.1"},
                                                         {TESSERA_CONVERT, "tessera-convert.1"},
                                                         {TESSERA_DEBUGVIEW, "tessera-debugview.1"},
                                                         {TESSERA_READ, "tessera-read.1"}};
    for (const auto& [tool, page] : tools) {
        SCOPED_TRACE(page);
        const TRun help = TesseraTest::RunChild(tool, {"--help"});
        ASSERT_EQ(help.ExitCode, 0);
        const std::string man = TesseraTest::ReadFile(fs::path(TESSERA_MAN_DIR) / page);
        ASSERT_FALSE(man.empty());
        // roff writes a minus as "\-".
        const std::set<std::string> inHelp = options(help.Out),
                                    inMan = options(std::regex_replace(man, std::regex(R"(\\-)"), "-"));
        EXPECT_FALSE(inHelp.empty());
        // The sets are compared in both directions, one name at a time, so that a failure says
        // which option is missing and on which side.
        for (const std::string& name : inHelp) EXPECT_TRUE(inMan.count(name)) << name << " is not in the man page";
        for (const std::string& name : inMan) EXPECT_TRUE(inHelp.count(name)) << name << " is not in --help";
        if (TesseraTest::RunShell("command -v groff >/dev/null").ExitCode == 0) {
            TesseraTest::TChildStart start;
            // groff writes its warnings to the error stream and -z suppresses the rendered page.
            // With both streams joined, whatever is left in Out is a complaint. A warning need not
            // change the exit status, so both are checked.
            start.ErrorToOutput = true;
            const TRun render = TesseraTest::RunShell(
                "groff -man -Tutf8 -ww -z '" + (fs::path(TESSERA_MAN_DIR) / page).string() + "'", start);
            EXPECT_EQ(render.ExitCode, 0);
            EXPECT_EQ(render.Out, "") << "groff's warnings";
        }
    }
    // The comparison above would accept an option that is absent from the help and the man page
    // alike, so these names are asked for directly.
    const std::string help = Run({"--help"}).Out;
    for (const char* expected : {"--scale", "--dpi", "--level", "--min-version", "--mask", "--optimize", "--eci",
                                 "--boost", "--svg-unit", "--background", "--batch", "--jobs", "--version"})
        EXPECT_TRUE(options(help).count(expected)) << expected;
}

// --parts writes each symbol of the division beside the name -o gives, in
// any type, each the generator's part; zbar joins them into the text. A text
// that cannot be divided writes nothing.
TEST_F(ToolExtensions, PartsWriteEachSymbolBesideTheName) {
    using Varno::Common::QRCode::TSymbolOptions;
    const std::string text = "Structured append from the tool, over three symbols.";
    // The text is plain ASCII, so copying each char into a char16_t gives the right characters.
    std::u16string wide(text.begin(), text.end());
    const TRun run = Run({"--parts", "3", "-l", "M", "-t", "text", "-o", "out/code.txt", text});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The exact listing shows that the tool made the folder out by itself and wrote no
    // out/code.txt beside the numbered files.
    EXPECT_EQ(Entries(), (std::set<std::string>{"out", "out/code-01.txt", "out/code-02.txt", "out/code-03.txt"}));
    std::vector<std::string> joined;
    for (int32_t i = 0; i < 3; ++i) {
        TSymbolOptions options;
        options.Level = 1;
        options.AppendCount = 3;
        // The index counts from 0 and the file names from 1, so index 0 belongs to code-01.txt.
        options.AppendIndex = i;
        const std::string part = TesseraTest::ReadFile(Folder / ("out/code-0" + std::to_string(i + 1) + ".txt"));
        EXPECT_EQ(part, GridText(Grid(wide, options))) << "part " << i;
        // Side by side, line by line, for zbar.
        size_t line = 0;
        // The condition both finds the line end and stores it in end; the loop stops when no line
        // end is left. The first part creates the joined lines and later parts extend them. Each
        // part brings its own quiet zone of 4, which leaves 8 light modules between neighbours.
        for (size_t at = 0, end; (end = part.find('\n', at)) != std::string::npos; at = end + 1, ++line) {
            if (joined.size() <= line) joined.emplace_back();
            joined[line] += part.substr(at, end - at);
        }
    }
    std::string picture;
    for (const std::string& line : joined) picture += line + "\n";
    // One text, not three: zbar puts the symbols together by their structured append headers.
    EXPECT_EQ(DecodeGridText(picture), std::vector<std::string>{text});

    // PNG, SVG and a name without an extension: the number goes before the extension, or at the end.
    ASSERT_EQ(Run({"--parts", "2", "-o", "pictures/qr.png", text}).ExitCode, 0);
    ASSERT_EQ(Run({"--parts", "2", "-o", "pictures/qr.svg", text}).ExitCode, 0);
    ASSERT_EQ(Run({"--parts", "2", "-t", "text", "-o", "pictures/plain", text}).ExitCode, 0);
    for (const char* name : {"qr-01.png", "qr-02.png", "qr-01.svg", "qr-02.svg", "plain-01", "plain-02"})
        EXPECT_FALSE(Bytes(std::string("pictures/") + name).empty()) << name;
    EXPECT_TRUE(Testing::DecodePng(Bytes("pictures/qr-02.png")).Ok);
    // The name given with -o is a pattern for the numbered ones and is not written itself.
    EXPECT_FALSE(fs::exists(Folder / "pictures/qr.png"));

    // Too short for 4 symbols: status 1, the encoder's message, no file.
    const std::set<std::string> before = Entries();
    // The command line is valid, since 4 lies within 2 to 16. It is the text of 3 bytes that
    // cannot fill 4 symbols, hence status 1 and no hint about --help.
    const TRun shortText = Run({"--parts", "4", "-o", "short/abc.png", "abc"});
    EXPECT_EQ(shortText.ExitCode, 1);
    EXPECT_EQ(shortText.Err, "tessera: The text is too short to be divided into 4 symbols: it has 3 bytes.\n");
    // The folder short must not appear either, so the division has to succeed before anything is
    // created.
    EXPECT_EQ(Entries(), before);
}
