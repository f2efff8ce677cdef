// The tool's --gs1 and --fnc1-second as a user runs them: the symbol is the
// generator's for the element string with its FNC1, zbar reads the FNC1 and
// the separators back, and a malformed element string or indicator fails
// with its message and writes no file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "GridTextPicture.h"
#include "QrDecode.h"
#include "ScratchFolder.h"
#include "encoder/Fnc1.h"
#include "generator/QCodeGenerator.h"

namespace fs = std::filesystem;

namespace {

using TRun = TesseraTest::TChildRun;

// Runs the command-line tool as a child process and judges its exit code, output and error text. A
// successful run is mostly checked twice: its text output is compared with a grid built in-process
// from the same data and options, then turned into a picture and decoded by zbar. The first check
// shows that the tool hands its options on properly, the second that a reader gets the data back.
// Failing runs must leave no output file in the scratch folder, where the child resolves relative
// paths.
class ToolGs1 : public ::testing::Test {
protected:
    TRun Run(const std::vector<std::string>& arguments) {
        TesseraTest::TChildStart start;
        start.Folder = Folder;
        return TesseraTest::RunChild(TESSERA_CLI, arguments, start);
    }
    const TesseraTest::TScratchFolder Scratch{"tessera-cli-gs1"};
    // Must stay declared after Scratch, since members are initialised in declaration order and
    // this one reads its path.
    const fs::path Folder = Scratch.Path();
};

using TesseraTest::GridText;

std::vector<Testing::TDecodedQr> DecodeGridText(const std::string& text) {
    const TesseraTest::TGreyPicture picture = TesseraTest::GridTextPicture(text);
    // A run that printed no lines ends here as an empty list, so the caller's check for one symbol
    // fails instead of the decoder getting a picture of size zero.
    if (picture.Grey.empty()) return {};
    return Testing::DecodeQrSymbols(picture.Width, picture.Height, picture.Grey);
}

std::string GeneratorGrid(const std::u16string& text, int32_t fnc1, int32_t indicator, int32_t level) {
    QRCodeGenerator::TQCodeGenerator generator;
    generator.SetData(text);
    // Whatever is not set here keeps its default, encoding and quiet zone included, so the grids
    // match only for runs that leave those options alone.
    Varno::Common::QRCode::TSymbolOptions options;
    options.Fnc1 = fnc1;
    options.ApplicationIndicator = indicator;
    options.Level = level;
    generator.SetOptions(options);
    return GridText(generator.GetMatrix());
}

} // namespace

TEST_F(ToolGs1, Gs1TextIsTheElementStringBehindFnc1) {
    const TRun run = Run({"--gs1", "-l", "Q", "-t", "text", "(01)09521234543213(10)ABC12(21)xyz"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The brackets go. AI 01 has a fixed length of 14 digits and needs no separator after it; AI
    // 10 varies in length, so 0x1D ends it before 21; the last element gets none. The literal is
    // split after \x1D because a hex escape would swallow the digits that follow.
    EXPECT_EQ(run.Out, GeneratorGrid(u"0109521234543213"
                                     u"10ABC12\x1D"
                                     u"21xyz",
                                     Varno::Common::QRCode::kFnc1First, 0, Varno::Common::QRCode::kLevelQ));
    const auto read = DecodeGridText(run.Out);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0].Gs1);
    EXPECT_EQ(read[0].Data, "0109521234543213"
                            "10ABC12\x1D"
                            "21xyz");
}

TEST_F(ToolGs1, NarrowEncodingsKeepTheSeparatorsWithoutANote) {
    // Under FNC1, -e numeric and -e alphanumeric read the data as ISO-8859-1:
    // nothing is left out, so no note says so.
    for (const char* encoding : {"numeric", "alphanumeric"}) {
        const TRun run = Run({"--gs1", "-e", encoding, "-t", "text", "(10)ab%(21)12"});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Err, "") << encoding;
        const auto read = DecodeGridText(run.Out);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].Data, "10ab%\x1D"
                                "2112")
            << encoding;
    }
    // Without FNC1 the note stays.
    EXPECT_NE(Run({"-e", "numeric", "-t", "text", "12ab"}).Err, "");
}

TEST_F(ToolGs1, SecondPositionCarriesTheIndicator) {
    const struct {
        const char* Indicator;
        int32_t Value;
        const char* Read;
    } cases[] = {{"a", 197, "aAB%C"}, {"Q", 181, "QAB%C"}, {"42", 42, "42AB%C"}};
    // A letter is stored as its character code plus 100 (a: 97 + 100 = 197, Q: 81 + 100 = 181),
    // two digits as their number. The reader puts the indicator in front of the data, so 197 comes
    // back as "a".
    for (const auto& c : cases) {
        const TRun run = Run({"--fnc1-second", c.Indicator, "-t", "text", "AB%C"});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Out, GeneratorGrid(u"AB%C", Varno::Common::QRCode::kFnc1Second, c.Value, 0)) << c.Indicator;
        const auto read = DecodeGridText(run.Out);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_TRUE(read[0].Aim);
        EXPECT_EQ(read[0].Data, c.Read);
    }
}

TEST_F(ToolGs1, MalformedInputFailsWithItsMessageAndWritesNothing) {
    const struct {
        std::vector<std::string> Arguments;
        int ExitCode;
        std::string Message;
    } cases[] = {
        {{"--gs1", "(01)09521234543214"},
         1,
         "tessera: GS1 data: AI (01) has the check digit 4, the digits before it give 3.\n"},
        {{"--gs1", "(10)ABC(7777)1"}, 1, "tessera: GS1 data: unknown AI (7777).\n"},
        {{"--gs1", "01095"},
         1,
         "tessera: GS1 data starts with an AI in brackets, e.g. (01)09521234543213, not \"0\".\n"},
        {{"--fnc1-second", "100", "HELLO"}, 2, "invalid application indicator '100' for --fnc1-second"},
        {{"--fnc1-second", "%", "HELLO"}, 2, "invalid application indicator '%' for --fnc1-second"},
    };
    // Exit code 1 goes with bad GS1 data, 2 with a bad command line. In the first case the digits
    // weighted 3, 1, 3 and so on sum to 77, so the check digit is 80 - 77 = 3, not 4.
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.Arguments;
        arguments.insert(arguments.end(), {"-o", "out.png"});
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Arguments[1];
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(Folder / "out.png")) << c.Arguments[1];
    }
    // --gs1 takes one TEXT: a batch file's lines are not GS1 data.
    const TRun batch = Run({"--gs1", "--batch", "list.txt", "-o", "out"});
    // No list.txt exists in the folder, yet the clash of options is what gets reported.
    EXPECT_EQ(batch.ExitCode, 2);
    EXPECT_NE(batch.Err.find("--gs1 takes one TEXT, not a --batch file"), std::string::npos) << batch.Err;
    // From a file (-i), the final line end is dropped before the parse.
    {
        // Binary mode keeps the line end a single \n on every platform.
        std::FILE* file = std::fopen((Folder / "gs1.txt").string().c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("(20)12\n", file);
        std::fclose(file);
    }
    const TRun fromFile = Run({"--gs1", "-i", "gs1.txt", "-t", "text"});
    ASSERT_EQ(fromFile.ExitCode, 0) << fromFile.Err;
    EXPECT_EQ(fromFile.Out, GeneratorGrid(u"2012", Varno::Common::QRCode::kFnc1First, 0, 0));
}
