// tessera-read's command line and its two printed forms of a text: one line,
// and a JSON string (read back by Python's json module).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ReadOptions.h"
#include "SymbolJson.h"
#include "TextEscapes.h"
#include "shared/OptionParser.h"

namespace {

using namespace Tessera::Tool::Read;
using Tessera::Tool::TUsageError;

// Compares the results of the option parser, the text escaper and the JSON and Base64 writers with
// fixed expected values. Most tests walk a table of inputs and use EXPECT checks, so one wrong row
// is reported and the rest still run. Strings are compared whole, which makes the wording of
// messages, the order of keys and the spacing part of what is pinned down. The tests share no
// state and can run in any order, but the one that reads JSON back needs /usr/bin/python3 to be
// present.
TEST(ReadOptions, FilesAndOptionsInAnyOrder) {
    // A lone "-" counts as a file, and after "--" even "--b.png" does. No option here touches
    // LightOnDark or Mirrored, so the checks below also fix their defaults as true.
    const TReadOptions options = ParseReadCommandLine({"a.png", "--json", "-", "--max=3", "--", "--b.png"});
    EXPECT_EQ(options.Files, (std::vector<std::string>{"a.png", "-", "--b.png"}));
    EXPECT_TRUE(options.Json);
    EXPECT_EQ(options.MaxSymbols, 3);
    EXPECT_TRUE(options.LightOnDark);
    EXPECT_TRUE(options.Mirrored);
    const TReadOptions off = ParseReadCommandLine({"--no-light-on-dark", "--no-mirrored", "x"});
    EXPECT_FALSE(off.LightOnDark);
    EXPECT_FALSE(off.Mirrored);
}

// File names as grep shows them: with more than one file, or as -H and --no-filename say, the last one winning.
TEST(ReadOptions, FileNamesOnTheLines) {
    const struct {
        std::vector<std::string> Arguments;
        bool Shown;
    } cases[] = {
        {{"a"}, false},
        {{"a", "b"}, true},
        {{"-H", "a"}, true},
        {{"--with-filename", "a"}, true},
        {{"--no-filename", "a", "b"}, false},
        {{"-H", "--no-filename", "a"}, false},
        {{"--no-filename", "-H", "a", "b"}, true},
    };
    // The first argument labels a failing row, so each row needs at least one argument.
    for (const auto& c : cases)
        EXPECT_EQ(ParseReadCommandLine(c.Arguments).ShowFileNames(), c.Shown) << c.Arguments.front();
}

TEST(ReadOptions, WrongCommandLinesSayWhat) {
    // "0" and "x" fail differently: the first is a number outside 1 to 1000000, the second is no
    // number at all.
    const struct {
        std::vector<std::string> Arguments;
        std::string Message;
    } cases[] = {
        {{}, "no picture given (FILE..., or '-' for standard input)"},
        {{"--json"}, "no picture given (FILE..., or '-' for standard input)"},
        {{"--max", "0", "a"}, "invalid number of symbols '0' for --max (1 to 1000000)"},
        {{"--max=x", "a"}, "invalid number 'x' for --max"},
        {{"a", "--max"}, "option '--max' needs a value"},
        {{"--json=1", "a"}, "option '--json' takes no value"},
        {{"-x", "a"}, "unknown option '-x'"},
        {{""}, "empty file name (give a picture file or '-')"},
    };
    for (const auto& c : cases) {
        // Only TUsageError is caught; an exception of another type leaves the loop and fails the
        // test, so the remaining rows do not run.
        try {
            ParseReadCommandLine(c.Arguments);
            ADD_FAILURE() << "accepted: " << c.Message;
        } catch (const TUsageError& error) {
            EXPECT_EQ(error.what(), c.Message);
        }
    }
    // These two are accepted without a file, unlike "--json" alone in the table above.
    EXPECT_TRUE(ParseReadCommandLine({"--help"}).Help);
    EXPECT_TRUE(ParseReadCommandLine({"--version"}).Version);
}

TEST(ReadText, OneLineEscapesWhatWouldBreakTheLine) {
    const struct {
        std::string Text;
        std::string Line;
    } cases[] = {
        {"HELLO WORLD", "HELLO WORLD"},
        {"a\nb\r\nc\td", "a\\nb\\r\\nc\\td"},
        {"back\\slash", "back\\\\slash"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\x1b[31m\x7f", "\\x1B[31m\\x7F"},
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x98\x80",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xc2\x85next", "\\u0085next"},                // NEL, a C1 control
        {"\xc2\x9f", "\\u009F"},                        // the last C1 control
        {"\xe2\x80\xa8\xe2\x80\xa9", "\\u2028\\u2029"}, // line and paragraph separators
        {"bad \xff\xfe end", "bad \\xFF\\xFE end"},     // bytes no UTF-8 has
        {"cut \xe2\x82", "cut \\xE2\\x82"},             // a sequence cut short at the end
        {"\xe2\x82x", "\\xE2\\x82x"},                   // ... and in the middle
        {"\xc0\xaf", "\\xC0\\xAF"},                     // overlong
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},            // an encoded surrogate
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(OneLineText(c.Text), c.Line) << c.Line;
}

// The JSON strings as a JSON reader takes them: Python's json module decodes
// each, and what it gives is the text (bad bytes as U+FFFD).
TEST(ReadText, JsonStringsReadBackByPython) {
    // Each bad byte gives its own U+FFFD (EF BF BD): the cut sequence E2 82 becomes two of them,
    // not one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"quote \" and \\ back", "quote \" and \\ back"},
        {std::string("c0 \0\x01\x1f\x7f", 8), std::string("c0 \0\x01\x1f\x7f", 8)},
        {"c1 \xc2\x80\xc2\x9f", "c1 \xc2\x80\xc2\x9f"},
        {"lines\n\r\t\xe2\x80\xa8", "lines\n\r\t\xe2\x80\xa8"},
        {"\xf0\x9f\x98\x80 \xe6\x97\xa5\xe6\x9c\xac", "\xf0\x9f\x98\x80 \xe6\x97\xa5\xe6\x9c\xac"},
        {"bad \xff \xe2\x82", "bad \xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd"},
    };
    // The output is in hex because decoded texts may hold newlines, which would blur where one
    // result ends. [:-1] drops the empty piece after the final newline, and surrogatepass lets a
    // lone surrogate show up as a mismatch instead of stopping the script.
    std::string program =
        "import json, sys\nfor line in sys.stdin.buffer.read().split(b'\\n')[:-1]:\n"
        "    text = json.loads(line.decode('utf-8'))\n"
        "    sys.stdout.buffer.write(text.encode('utf-8', 'surrogatepass').hex().encode() + b'\\n')\n";
    std::string input, expected;
    for (const auto& [text, decoded] : cases) {
        const std::string json = JsonString(text);
        // The script takes one JSON string per line, so a raw newline inside one would split it in
        // two.
        EXPECT_EQ(json.find('\n'), std::string::npos) << json;
        input += json + "\n";
        static const char* const kHex = "0123456789abcdef";
        // The unsigned type keeps the index in range: 0xC3 gives 12 and 3, hence "c3", in lower
        // case as Python's hex() writes it.
        for (const unsigned char c : decoded) expected += {kHex[c >> 4], kHex[c & 15]};
        expected += "\n";
    }
    TesseraTest::TChildStart start;
    start.Input = input;
    const TesseraTest::TChildRun run = TesseraTest::RunChild("/usr/bin/python3", {"-c", program}, start);
    // Stops here if Python failed, showing its error text, since comparing its output would then
    // tell nothing.
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, expected);
}

TEST(ReadJson, Base64AsRfc4648) {
    // Lengths 1 to 6 cover each padding case twice. The last row has a zero byte and reaches both
    // ends of the alphabet: 00 FF FE splits into 0, 15, 63, 62, which is "AP/+".
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(Base64(bytes), text);
}

// One symbol with every field set: the line the JSON form documents.
TEST(ReadJson, EveryFieldOfASymbol) {
    using namespace Varno::Common::QRDecoder;
    TDecodedSymbol symbol;
    symbol.Text = "A\"1";
    // The same three bytes are printed in two ways: escaped in "text", and as Base64 in "bytes",
    // where 41 22 31 becomes "QSIx".
    symbol.Bytes = "A\"1";
    symbol.Version = 7;
    symbol.Level = TLevel::Q;
    symbol.Mask = 5;
    TDecodedSegment eci;
    eci.Mode = TSegmentMode::Eci;
    eci.Eci = 26;
    TDecodedSegment data;
    data.Mode = TSegmentMode::Byte;
    data.CharacterCount = 3;
    data.Eci = 26;
    data.Bytes = "A\"1";
    data.Latin1Fallback = true;
    // Eci stays unset here and is printed as null, while the unset character count is printed as
    // 0.
    TDecodedSegment second;
    second.Mode = TSegmentMode::Fnc1Second;
    second.ApplicationIndicator = 197;
    // Segments are printed in the order of this list, not in the order they are declared above.
    symbol.Segments = {eci, second, data};
    // The leading true has no key of its own in the output; the parity 0x5A is printed in decimal,
    // as 90.
    symbol.Append = {true, 1, 3, 0x5A};
    // Whole, fractional and negative coordinates together show that 10 is printed without a
    // decimal point and -0.5 keeps its sign.
    symbol.Corners = {TPoint{10, 12.5}, TPoint{60.25, 12}, TPoint{60, 62}, TPoint{-0.5, 62}};
    symbol.Mirrored = true;
    symbol.LightOnDark = false;
    symbol.CorrectedCodewords = 4;
    EXPECT_EQ(SymbolsJson("a\\b.png", {symbol}),
              "{\"file\": \"a\\\\b.png\", \"symbols\": [{\"text\": \"A\\\"1\", \"bytes\": \"QSIx\", \"version\": 7, "
              "\"level\": \"Q\", \"mask\": 5, \"segments\": ["
              "{\"mode\": \"eci\", \"character_count\": 0, \"eci\": 26, \"application_indicator\": 0, \"bytes\": \"\", "
              "\"latin1_fallback\": false}, "
              "{\"mode\": \"fnc1_second\", \"character_count\": 0, \"eci\": null, \"application_indicator\": 197, "
              "\"bytes\": \"\", \"latin1_fallback\": false}, "
              "{\"mode\": \"byte\", \"character_count\": 3, \"eci\": 26, \"application_indicator\": 0, \"bytes\": "
              "\"QSIx\", \"latin1_fallback\": true}], "
              "\"structured_append\": {\"index\": 1, \"total\": 3, \"parity\": 90}, "
              "\"corners\": [{\"x\": 10, \"y\": 12.5}, {\"x\": 60.25, \"y\": 12}, {\"x\": 60, \"y\": 62}, "
              "{\"x\": -0.5, \"y\": 62}], \"mirrored\": true, \"light_on_dark\": false, \"corrected_codewords\": 4}]}");
    // With no symbols the key stays, holding an empty array.
    EXPECT_EQ(SymbolsJson("-", {}), "{\"file\": \"-\", \"symbols\": []}");
    // A failed file gets "error" in place of "symbols", with the quotes in the message escaped.
    EXPECT_EQ(ErrorJson("x", "Cannot open file \"x\"."),
              "{\"file\": \"x\", \"error\": \"Cannot open file \\\"x\\\".\"}");
}

} // namespace
