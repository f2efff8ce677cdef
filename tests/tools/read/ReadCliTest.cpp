// The real tessera-read binary on pictures the real tessera writes: PNG and
// BMP (and JPEG, GIF, TIFF, WebP through PIL), several files, standard input and a pipe, a file with no symbol, a
// missing one, one cut short, a file that is no picture, several symbols in
// one picture (made with PIL), and --json read by Python's json module, with
// the ISO-8859-1 fallback of a segment from a symbol kept as text.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileText.h"
#include "ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

using TRun = TesseraTest::TChildRun;

class ToolRead : public ::testing::Test {
protected:
    TRun Read(const std::vector<std::string>& arguments, const std::string& input = "") {
        TesseraTest::TChildStart start;
        start.Folder = Folder;
        start.Input = input;
        return TesseraTest::RunChild(TESSERA_READ, arguments, start);
    }
    // A picture of text written by tessera with the given options.
    void Write(const std::string& name, const std::string& text, std::vector<std::string> options = {}) {
        options.insert(options.end(), {"-o", name, "--", text});
        TesseraTest::TChildStart start;
        start.Folder = Folder;
        const TRun run = TesseraTest::RunChild(TESSERA_CLI, options, start);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
    }
    // Runs a Python program (with PIL) in the folder; stdin is given, stdout returned.
    std::string Python(const std::string& program, const std::string& input = "") {
        TesseraTest::TChildStart start;
        start.Folder = Folder;
        start.Input = input;
        const TRun run = TesseraTest::RunChild("/usr/bin/python3", {"-c", program}, start);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        return run.Out;
    }

    const TesseraTest::TScratchFolder Scratch{"tessera-read"};
    const fs::path Folder = Scratch.Path();
};

TEST_F(ToolRead, PngAndBmpPicturesGiveTheirTexts) {
    Write("hello.png", "HELLO WORLD");
    Write("url.bmp", "https://example.com/a?b=c", {"-l", "H", "--scale", "3"});
    Write("utf8.png",
          "Gr\xc3\xbc\xc3\x9f"
          "e \xe2\x82\xac",
          {"-e", "utf-8"});
    const TRun one = Read({"hello.png"});
    EXPECT_EQ(one.ExitCode, 0) << one.Err;
    EXPECT_EQ(one.Out, "HELLO WORLD\n");
    EXPECT_EQ(one.Err, "");

    // Several files: each line named as grep names it, in the order given.
    const TRun three = Read({"url.bmp", "hello.png", "utf8.png"});
    EXPECT_EQ(three.ExitCode, 0) << three.Err;
    EXPECT_EQ(three.Out, "url.bmp: https://example.com/a?b=c\nhello.png: HELLO WORLD\nutf8.png: Gr\xc3\xbc\xc3\x9f"
                         "e \xe2\x82\xac\n");
    EXPECT_EQ(Read({"--no-filename", "url.bmp", "hello.png"}).Out, "https://example.com/a?b=c\nHELLO WORLD\n");
    EXPECT_EQ(Read({"-H", "hello.png"}).Out, "hello.png: HELLO WORLD\n");

    // The other formats the raster reads, written by PIL.
    Python("from PIL import Image\nim = Image.open('hello.png').convert('RGB')\n"
           "im.save('hello.jpg', quality=40); im.save('hello.gif'); im.save('hello.tiff'); im.save('hello.webp')\n");
    const TRun others = Read({"hello.jpg", "hello.gif", "hello.tiff", "hello.webp"});
    EXPECT_EQ(others.ExitCode, 0) << others.Err;
    EXPECT_EQ(others.Out,
              "hello.jpg: HELLO WORLD\nhello.gif: HELLO WORLD\nhello.tiff: HELLO WORLD\nhello.webp: HELLO WORLD\n");
}

// A file that gives nothing does not stop the others, and fails the run.
TEST_F(ToolRead, FilesWithoutASymbolAreNamedAndTheOthersStillRead) {
    Write("a.png", "FIRST");
    Write("b.png", "LAST");
    Write("blank.png", "NOTHING TO SEE", {"--color", "white"}); // white on white: no symbol
    TesseraTest::WriteFile(Folder / "notes.txt", "not a picture\n");
    const TRun run = Read({"a.png", "blank.png", "missing.png", "notes.txt", "b.png"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, "a.png: FIRST\nb.png: LAST\n");
    const std::vector<std::string> errors = TesseraTest::Lines(run.Err);
    ASSERT_EQ(errors.size(), 3u) << run.Err;
    EXPECT_EQ(errors[0], "tessera-read: blank.png: no QR code found");
    EXPECT_EQ(errors[1].rfind("tessera-read: missing.png: Cannot open file \"", 0), 0u) << errors[1];
    EXPECT_NE(errors[1].find("No such file or directory"), std::string::npos) << errors[1];
    EXPECT_EQ(errors[2].rfind("tessera-read: notes.txt: ", 0), 0u) << errors[2];
    // Every file read, but one gave nothing: still status 1.
    EXPECT_EQ(Read({"a.png", "blank.png"}).ExitCode, 1);
    EXPECT_EQ(Read({"a.png", "b.png"}).ExitCode, 0);
    // A picture cut short: the reader's note on it names the file too.
    const std::string whole = TesseraTest::ReadFile(Folder / "a.png");
    TesseraTest::WriteFile(Folder / "cut.png", whole.substr(0, whole.size() / 2));
    const TRun cut = Read({"cut.png", "b.png"});
    EXPECT_EQ(cut.Out, "b.png: LAST\n");
    const std::vector<std::string> notes = TesseraTest::Lines(cut.Err);
    ASSERT_EQ(notes.size(), 2u) << cut.Err;
    EXPECT_EQ(notes[0].rfind("tessera-read: cut.png: PngImage.Load error: ", 0), 0u) << notes[0];
    EXPECT_EQ(notes[1], "tessera-read: cut.png: no QR code found");
    // A folder is no picture either.
    fs::create_directory(Folder / "folder.png");
    const TRun folder = Read({"folder.png"});
    EXPECT_EQ(folder.ExitCode, 1);
    EXPECT_EQ(folder.Err.rfind("tessera-read: folder.png: ", 0), 0u) << folder.Err;
}

TEST_F(ToolRead, StandardInput) {
    Write("in.png", "FROM A PIPE");
    const std::string picture = TesseraTest::ReadFile(Folder / "in.png");
    const TRun run = Read({"-"}, picture);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "FROM A PIPE\n");
    EXPECT_EQ(Read({"-H", "-"}, picture).Out, "(standard input): FROM A PIPE\n");
    // A pipe named as a file, which the picture readers cannot seek in.
    TesseraTest::TChildStart start;
    start.Folder = Folder;
    const TRun pipe = TesseraTest::RunShell(std::string("cat in.png | '") + TESSERA_READ + "' /dev/stdin", start);
    EXPECT_EQ(pipe.ExitCode, 0) << pipe.Err;
    EXPECT_EQ(pipe.Out, "FROM A PIPE\n");
    const TRun empty = Read({"-"});
    EXPECT_EQ(empty.ExitCode, 1);
    EXPECT_EQ(empty.Err.rfind("tessera-read: (standard input): ", 0), 0u) << empty.Err;
}

// A device that never ends is read up to the bound, then given up with a
// message: the memory stays bounded (within three times the bound, for the
// copies of a growing buffer under the sanitizers' allocator).
TEST_F(ToolRead, AnEndlessDeviceEndsInAMessage) {
    Write("a.png", "AFTER");
    const TRun run = Read({"/dev/zero", "a.png"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, "a.png: AFTER\n");
    EXPECT_EQ(run.Err, "tessera-read: /dev/zero: the file holds more than 256 MiB\n");
    EXPECT_LT(run.MaxResidentKiB, 768 * 1024);
}

// What would break the line is escaped; a backslash too, so that the line reads back.
TEST_F(ToolRead, ControlCharactersStayOnTheLine) {
    TesseraTest::WriteFile(Folder / "text.txt", "tab\there\nnew line \\ back\r\x1b[0m");
    TesseraTest::TChildStart start;
    start.Folder = Folder;
    ASSERT_EQ(TesseraTest::RunChild(TESSERA_CLI, {"-i", "text.txt", "-o", "controls.png"}, start).ExitCode, 0);
    const TRun run = Read({"controls.png"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "tab\\there\\nnew line \\\\ back\\r\\x1B[0m\n");
}

// Reading order and --max in one picture of three symbols made with PIL;
// an inverted symbol, and --no-light-on-dark, which leaves it unread.
TEST_F(ToolRead, SeveralSymbolsInOnePictureAndInvertedOnes) {
    Write("top.png", "TOP LEFT", {"--scale", "4"});
    Write("right.png", "TOP RIGHT", {"--scale", "4"});
    Write("below.png", "BELOW", {"--scale", "4"});
    Python("from PIL import Image\n"
           "parts = [Image.open(n).convert('L') for n in ('top.png', 'right.png', 'below.png')]\n"
           "sheet = Image.new('L', (400, 400), 255)\n"
           "sheet.paste(parts[0], (0, 0)); sheet.paste(parts[1], (250, 10)); sheet.paste(parts[2], (40, 250))\n"
           "sheet.save('sheet.png')\n");
    const TRun all = Read({"sheet.png"});
    EXPECT_EQ(all.ExitCode, 0) << all.Err;
    EXPECT_EQ(all.Out, "TOP LEFT\nTOP RIGHT\nBELOW\n");
    const TRun first = Read({"--max", "1", "sheet.png"});
    EXPECT_EQ(first.ExitCode, 0) << first.Err;
    EXPECT_EQ(TesseraTest::Lines(first.Out).size(), 1u) << first.Out;

    Write("inverted.png", "INVERTED", {"--scale", "4", "--color", "white", "--background", "black"});
    EXPECT_EQ(Read({"inverted.png"}).Out, "INVERTED\n");
    const TRun dark = Read({"--no-light-on-dark", "inverted.png"});
    EXPECT_EQ(dark.ExitCode, 1);
    EXPECT_EQ(dark.Out, "");
    EXPECT_EQ(dark.Err, "tessera-read: inverted.png: no QR code found\n");
}

// Each field of the JSON line, read by Python's json module and checked
// against what tessera was told to make.
TEST_F(ToolRead, JsonLinesCarryEveryField) {
    Write("m.png", "HELLO 2027", {"-l", "Q", "--mask", "5", "-v", "2", "--scale", "4", "-q", "4"});
    Write("inverted.png", "caf\xc3\xa9", {"--scale", "3", "--color", "white", "--background", "black"});
    TesseraTest::WriteFile(Folder / "junk.bin", "junk");
    const TRun run = Read({"--json", "m.png", "inverted.png", "junk.bin"});
    EXPECT_EQ(run.ExitCode, 1); // the junk file
    ASSERT_EQ(TesseraTest::Lines(run.Out).size(), 3u) << run.Out;
    const std::string checked = Python(
        "import base64, json, sys\n"
        "m, inverted, junk = [json.loads(line) for line in sys.stdin.read().splitlines()]\n"
        "assert m['file'] == 'm.png' and len(m['symbols']) == 1, m\n"
        "s = m['symbols'][0]\n"
        "assert s['text'] == 'HELLO 2027' and base64.b64decode(s['bytes']) == b'HELLO 2027', s\n"
        "assert (s['version'], s['level'], s['mask']) == (2, 'Q', 5), s\n"
        "assert [g['mode'] for g in s['segments']] == ['alphanumeric'], s['segments']\n"
        "assert s['segments'][0]['character_count'] == 10 and s['segments'][0]['eci'] is None, s\n"
        "assert s['segments'][0]['latin1_fallback'] is False, s\n"
        "assert base64.b64decode(s['segments'][0]['bytes']) == b'HELLO 2027'\n"
        "assert s['structured_append'] is None\n"
        "side = (17 + 4 * 2) * 4\n"
        "expected = [(16, 16), (16 + side, 16), (16 + side, 16 + side), (16, 16 + side)]\n"
        "for corner, (x, y) in zip(s['corners'], expected):\n"
        "    assert abs(corner['x'] - x) <= 2 and abs(corner['y'] - y) <= 2, (s['corners'], expected)\n"
        "assert s['mirrored'] is False and s['light_on_dark'] is False and s['corrected_codewords'] == 0, s\n"
        "t = inverted['symbols'][0]\n"
        "assert t['text'] == 'caf\\u00e9' and base64.b64decode(t['bytes']) == b'caf\\xe9', t\n"
        "assert t['light_on_dark'] is True and t['mirrored'] is False and t['segments'][0]['mode'] == 'byte', t\n"
        "assert junk['file'] == 'junk.bin' and junk['error'] and 'symbols' not in junk, junk\n"
        "print('checked')\n",
        run.Out);
    EXPECT_EQ(checked, "checked\n");

    // The same symbol mirrored (transposed): read, and said so; not read with --no-mirrored.
    Python("from PIL import Image\nImage.open('m.png').transpose(Image.TRANSPOSE).save('mirrored.png')\n");
    const TRun mirrored = Read({"--json", "mirrored.png"});
    EXPECT_EQ(mirrored.ExitCode, 0) << mirrored.Err;
    EXPECT_EQ(Python("import json, sys\ns = json.loads(sys.stdin.read())['symbols'][0]\n"
                     "print(s['text'], s['mirrored'], s['light_on_dark'])\n",
                     mirrored.Out),
              "HELLO 2027 True False\n");
    EXPECT_EQ(Read({"--no-mirrored", "mirrored.png"}).ExitCode, 1);
}

// A symbol tessera does not write, drawn by PIL from its modules kept as
// text: "ü" under ECI 26 (UTF-8), then the byte E9 under ECI 1000, which
// names no character set the reader knows, shown as ISO-8859-1; only that
// segment says so.
TEST_F(ToolRead, JsonSaysWhichSegmentFellBackToLatin1) {
    Python("from PIL import Image\n"
           "rows = [l for l in open('" TESSERA_DECODER_FIXTURES "/latin1-fallback.txt').read().splitlines()\n"
           "        if not l.startswith('#')]\n"
           "im = Image.new('L', (len(rows) + 8, len(rows) + 8), 255)\n"
           "for y, row in enumerate(rows):\n"
           "    for x, c in enumerate(row):\n"
           "        if c == 'X': im.putpixel((x + 4, y + 4), 0)\n"
           "im.resize((im.width * 4, im.height * 4), Image.NEAREST).save('fallback.png')\n");
    const TRun run = Read({"--json", "fallback.png"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Python("import base64, json, sys\n"
                     "s = json.loads(sys.stdin.read())['symbols'][0]\n"
                     "print(s['text'], [(g['mode'], g['eci'], base64.b64decode(g['bytes']), g['latin1_fallback'])\n"
                     "                  for g in s['segments']])\n",
                     run.Out),
              "\xC3\xBC\xC3\xA9 [('eci', 26, b'', False), ('byte', 26, b'\\xc3\\xbc', False), "
              "('eci', 1000, b'', False), ('byte', 1000, b'\\xe9', True)]\n");
    EXPECT_EQ(Read({"fallback.png"}).Out, "\xC3\xBC\xC3\xA9\n"); // the text as ISO-8859-1 shows it
}

TEST_F(ToolRead, WrongCommandLinesExitTwo) {
    const TRun none = Read({});
    EXPECT_EQ(none.ExitCode, 2);
    EXPECT_EQ(none.Err, "tessera-read: no picture given (FILE..., or '-' for standard input)\n"
                        "Try 'tessera-read --help' for more information.\n");
    EXPECT_EQ(Read({"--max", "0", "a.png"}).ExitCode, 2);
    EXPECT_EQ(Read({"--frobnicate", "a.png"}).ExitCode, 2);
    const TRun help = Read({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_EQ(help.Out.rfind("Usage: tessera-read", 0), 0u);
    EXPECT_EQ(Read({"--version"}).Out, "tessera-read 1.0.0\n");
}

} // namespace
