// tessera --batch --verify through the real binary: every picture read back
// from its bytes; a line whose picture does not give its text fails with its
// message and leaves no file, the others are made; what cannot be read back
// is refused up front; the cost is told.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileText.h"
#include "PictureCheck.h"
#include "ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

using TRun = TesseraTest::TChildRun;

class ToolVerify : public ::testing::Test {
protected:
    TRun Run(const std::vector<std::string>& arguments) {
        TesseraTest::TChildStart start;
        start.Folder = Folder;
        return TesseraTest::RunChild(TESSERA_CLI, arguments, start);
    }
    // The one line of the summary that tells the cost.
    static std::string CostLine(const std::string& err) {
        for (const std::string& line : TesseraTest::Lines(err))
            if (line.rfind("tessera: verify: ", 0) == 0) return line;
        return "";
    }

    const TesseraTest::TScratchFolder Scratch{"tessera-verify"};
    const fs::path Folder = Scratch.Path();
};

TEST_F(ToolVerify, EveryPictureReadBackPngAndBmp) {
    TesseraTest::WriteFile(Folder / "list.txt", "HELLO WORLD\n12345678901234567890\nGr\xc3\xbc\xc3\x9f"
                                                "e \xe2\x82\xac\n"
                                                "https://example.com/?q=1\n");
    for (const char* type : {"png", "bmp"}) {
        SCOPED_TRACE(type);
        const std::string out = std::string("out-") + type;
        const TRun run = Run({"--batch", "list.txt", "-o", out, "-t", type, "--verify", "-j", "2", "-l", "M"});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(TesseraTest::Lines(run.Err).size(), 1u) << run.Err;
        const std::string cost = CostLine(run.Err);
        EXPECT_EQ(cost.rfind("tessera: verify: 4 pictures read back in ", 0), 0u) << run.Err;
        EXPECT_NE(cost.find(" ms each, "), std::string::npos) << cost;
        EXPECT_NE(cost.find(" % of the workers' time)"), std::string::npos) << cost;
        // The files are the pictures the batch writes without --verify, byte for byte.
        ASSERT_EQ(Run({"--batch", "list.txt", "-o", out + "-plain", "-t", type, "-j", "2", "-l", "M"}).ExitCode, 0);
        for (int line = 1; line <= 4; ++line) {
            const std::string name = std::to_string(line) + "." + type;
            const std::vector<uint8_t> bytes = TesseraTest::ReadBytes(Folder / out / name);
            EXPECT_FALSE(bytes.empty()) << name;
            EXPECT_EQ(bytes, TesseraTest::ReadBytes(Folder / (out + "-plain") / name)) << name;
        }
        // and zbar, another reader, agrees.
        const std::vector<uint8_t> first = TesseraTest::ReadBytes(Folder / out / (std::string("1.") + type));
        const TesseraTest::TPicture picture =
            std::string(type) == "png" ? TesseraTest::ReadPng(first) : TesseraTest::ReadBmp(first);
        EXPECT_EQ(TesseraTest::DecodeQr(picture), std::vector<std::string>{"HELLO WORLD"});
    }
}

// A picture too small for its modules, and a text whose ISO-8859-1 bytes a
// reader takes for UTF-8: those lines fail with what was read, the others
// are made.
TEST_F(ToolVerify, ALineWhosePictureDoesNotReadBackFails) {
    const std::string big(1800, 'q'); // byte mode: about 150 modules in 100 pixels
    TesseraTest::WriteFile(Folder / "list.txt", "FINE\n" + big + "\n\xc3\x83\xc2\xa9\nALSO FINE\n");
    const TRun run = Run({"--batch", "list.txt", "-o", "out", "-s", "100", "--verify", "-j", "3"});
    EXPECT_EQ(run.ExitCode, 1);
    const std::vector<std::string> errors = TesseraTest::Lines(run.Err);
    ASSERT_EQ(errors.size(), 4u) << run.Err;
    EXPECT_EQ(errors[0], "tessera: line 2: verify: no symbol read back");
    // "Ã©" is made as the bytes C3 A9 (ISO-8859-1), which a reader shows as "é".
    EXPECT_EQ(errors[1], "tessera: line 3: verify: read back \"\xc3\xa9\" instead of \"\xc3\x83\xc2\xa9\"");
    EXPECT_EQ(errors[2], "tessera: 2 of 4 lines failed");
    EXPECT_EQ(errors[3].rfind("tessera: verify: 4 pictures read back in ", 0), 0u) << errors[3];
    // A failed line leaves no picture; the lines that passed are there.
    EXPECT_TRUE(fs::exists(Folder / "out/1.png"));
    EXPECT_FALSE(fs::exists(Folder / "out/2.png"));
    EXPECT_FALSE(fs::exists(Folder / "out/3.png"));
    EXPECT_TRUE(fs::exists(Folder / "out/4.png"));
    // Without --verify the same batch writes all four.
    EXPECT_EQ(Run({"--batch", "list.txt", "-o", "plain", "-s", "100"}).ExitCode, 0);
    EXPECT_EQ(TesseraTest::Lines(TesseraTest::ReadFile(Folder / "list.txt")).size(), 4u);
    EXPECT_TRUE(fs::exists(Folder / "plain/2.png"));
}

// The text a reader shows is the text the symbol carries: what -e leaves
// out is not expected back, a byte order mark is not shown, FNC1's group
// separators are.
TEST_F(ToolVerify, TheTextExpectedIsTheOneTheSymbolCarries) {
    TesseraTest::WriteFile(Folder / "list.txt", "12-34 56\n");
    EXPECT_EQ(Run({"--batch", "list.txt", "-o", "numeric", "-e", "numeric", "--verify"}).ExitCode, 0);
    TesseraTest::WriteFile(Folder / "list.txt", "Hello World\n");
    EXPECT_EQ(Run({"--batch", "list.txt", "-o", "alnum", "-e", "alphanumeric", "--verify"}).ExitCode, 0);
    TesseraTest::WriteFile(Folder / "list.txt", "\xe2\x82\xac 5\n\xe6\x97\xa5\xe6\x9c\xac\n");
    EXPECT_EQ(Run({"--batch", "list.txt", "-o", "bom", "-e", "utf-8-bom", "--verify"}).ExitCode, 0);
    EXPECT_EQ(Run({"--batch", "list.txt", "-o", "eci", "--eci", "--optimize", "--verify"}).ExitCode, 0);
    TesseraTest::WriteFile(Folder / "list.txt", "123\x1d"
                                                "ABC\n");
    const TRun fnc1 = Run({"--batch", "list.txt", "-o", "fnc1", "--fnc1-second", "a", "--verify"});
    EXPECT_EQ(fnc1.ExitCode, 0) << fnc1.Err;
}

TEST_F(ToolVerify, WhatCannotBeReadBackIsRefusedUpFront) {
    TesseraTest::WriteFile(Folder / "list.txt", "A\n");
    const struct {
        std::vector<std::string> Arguments;
        std::string Message;
    } cases[] = {
        {{"-t", "svg"}, "--verify reads back PNG and BMP pictures: SVG cannot be read back from pixels"},
        {{"-t", "eps"}, "--verify reads back PNG and BMP pictures: EPS cannot be read back from pixels"},
        {{"-t", "utf8"}, "--verify reads back PNG and BMP pictures: text output cannot be read back from pixels"},
        {{"--micro"}, "--verify reads QR codes back; Micro QR symbols (--micro, --micro-auto) cannot be read back"},
        {{"--micro-auto"},
         "--verify reads QR codes back; Micro QR symbols (--micro, --micro-auto) cannot be read back"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--batch", "list.txt", "-o", "out", "--verify"};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, 2) << c.Message;
        EXPECT_EQ(run.Err, "tessera: " + c.Message + "\nTry 'tessera --help' for more information.\n");
        EXPECT_FALSE(fs::exists(Folder / "out")) << c.Message;
    }
    const TRun single = Run({"--verify", "-o", "a.png", "A"});
    EXPECT_EQ(single.ExitCode, 2);
    EXPECT_EQ(single.Err.rfind("tessera: --verify checks the pictures of --batch: give --batch FILE\n", 0), 0u)
        << single.Err;
    EXPECT_FALSE(fs::exists(Folder / "a.png"));
}

} // namespace
