// The real tessera binary: options, outputs, exit codes, messages, batch mode.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "PictureCheck.h"
#include "generator/QCodeGenerator.h"
#include "ScratchFolder.h"
#include "ChildProcess.h"
#include "FileText.h"

namespace fs = std::filesystem;

namespace {

using TRun = TesseraTest::TChildRun;

constexpr std::size_t kMaxText = std::size_t{16} << 20; // the documented bound of a text

class ToolCli : public ::testing::Test {
protected:
    // Runs the tool in Folder with the given standard input; output captured in
    // files. inChild runs in the child just before the tool starts.
    TRun Run(const std::vector<std::string>& arguments, const std::string& input = "",
             const std::function<void()>& inChild = {}) {
        TesseraTest::TChildStart start;
        start.Folder = Folder;
        start.Input = input;
        start.InChild = inChild;
        return TesseraTest::RunChild(TESSERA_CLI, arguments, start);
    }

    // Runs the tool on a terminal (a pseudo-terminal for all three streams); returns what it showed.
    std::string RunOnTerminal(const std::vector<std::string>& arguments) {
        int master = -1;
        // The child gets the terminal side as its three standard streams and the parent reads what
        // is shown from master. Output and error messages therefore arrive mixed in one text.
        const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
        if (child == 0) {
            ::chdir(Folder.c_str());
            std::vector<char*> argv{const_cast<char*>(TESSERA_CLI)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(TESSERA_CLI, argv.data());
            ::_exit(127);
        }
        std::string shown;
        char buffer[4096];
        // Reads until the child's side is closed, which Linux reports as an error rather than as
        // end of file. This must come before waitpid: a tool that fills the terminal's buffer
        // would otherwise wait for a reader while the test waits for it.
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(n));
        ::close(master);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Kept in a member because the return value is the text shown; a death by signal gives -1.
        LastTerminalExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return shown;
    }
    std::string RunOnTerminalExpectingFailure(const std::vector<std::string>& arguments) {
        const std::string shown = RunOnTerminal(arguments);
        // 2 is the exit code for a wrong command line, as against 1 for work that failed.
        EXPECT_EQ(LastTerminalExit, 2) << shown;
        return shown;
    }
    int LastTerminalExit = -1;

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(Folder))
            names.push_back(fs::relative(entry.path(), Folder).string());
        // Directory order is unspecified, so the names are sorted to make two snapshots comparable
        // with ==.
        std::sort(names.begin(), names.end());
        return names;
    }

    const TesseraTest::TScratchFolder Scratch{"tessera-cli"};
    const fs::path Folder = Scratch.Path();
};

// A FIFO fed from a thread of the test as a producer would: Fill bytes of 'x',
// then Tail. A reader that stops early ends the writing (EPIPE).
class TFifoFeed {
public:
    // With SIGPIPE ignored, a reader that leaves makes write fail instead of killing the test
    // process. The setting is process-wide and is not undone here.
    TFifoFeed(fs::path path, std::size_t fill, std::string tail) : FPath(std::move(path)) {
        std::signal(SIGPIPE, SIG_IGN);
        EXPECT_EQ(::mkfifo(FPath.c_str(), 0600), 0);
        // Opening a FIFO for writing blocks until someone opens it for reading, so the open has to
        // happen in the thread; otherwise the constructor would wait for a tool that is not yet
        // started.
        FThread = std::thread([this, fill, tail = std::move(tail)] {
            const int fd = ::open(FPath.c_str(), O_WRONLY);
            if (fd < 0) return;
            const std::string chunk(std::size_t{1} << 16, 'x');
            // Writes the whole range, going on after partial writes, and returns false as soon as
            // a write fails. FWritten counts the bytes that went through in either case.
            auto put = [&](const char* data, std::size_t size) {
                while (size > 0) {
                    const ssize_t n = ::write(fd, data, size);
                    if (n <= 0) return false;
                    FWritten += static_cast<std::size_t>(n), data += n, size -= static_cast<std::size_t>(n);
                }
                return true;
            };
            for (std::size_t left = fill; left > 0;) {
                const std::size_t part = std::min(left, chunk.size());
                if (!put(chunk.data(), part)) break;
                left -= part;
            }
            // The tail is sent only if the fill went out whole; after a reader has left, there is
            // nobody to take it.
            if (FWritten == fill) put(tail.data(), tail.size());
            ::close(fd);
        });
    }
    // The bytes the reader took (or the pipe held); a writer still waiting
    // for a reader is let go first.
    std::size_t Finish() {
        // A nonblocking open for reading succeeds without a writer and frees a thread still stuck
        // in its own open. Closing it at once leaves that thread without a reader, so its write
        // fails and the thread ends.
        const int reader = ::open(FPath.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader >= 0) ::close(reader);
        // FWritten is a plain integer that the thread changes; only after the join may it be read.
        FThread.join();
        return FWritten;
    }
    // Covers a test that returns early through an ASSERT: destroying a std::thread that is still
    // joinable would end the process.
    ~TFifoFeed() {
        if (FThread.joinable()) Finish();
    }

private:
    fs::path FPath;
    std::size_t FWritten = 0;
    std::thread FThread;
};

// The tests are linked like the tool: a sanitizer's run time here means one there.
bool UnderSanitizer() { return ::dlsym(RTLD_DEFAULT, "__asan_init") || ::dlsym(RTLD_DEFAULT, "__tsan_init"); }

std::string ExpectedText(const QRCodeGenerator::TModuleGrid& grid) {
    std::string text;
    for (int32_t r = 0; r < grid.Rows; ++r) {
        for (int32_t c = 0; c < grid.Columns; ++c) text += grid.IsBlack(r, c) ? 'X' : '.';
        text += '\n';
    }
    return text;
}

std::string ExpectedText(const std::u16string& data, int32_t quietZone) {
    QRCodeGenerator::TQCodeGenerator generator;
    generator.SetData(data);
    generator.SetQuietZone(quietZone);
    return ExpectedText(generator.GetMatrix());
}

} // namespace

TEST_F(ToolCli, WritesTheReadmePicture) {
    const TRun run = Run({"-o", "hello.png", "HELLO WORLD"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "");
    const TesseraTest::TPicture picture = TesseraTest::ReadPng(TesseraTest::ReadBytes((Folder / "hello.png").string()));
    EXPECT_EQ(picture.Width, 200);
    EXPECT_EQ(TesseraTest::DecodeQr(picture), std::vector<std::string>{"HELLO WORLD"});
}

TEST_F(ToolCli, TypeFollowsTheOptionOrTheFileName) {
    ASSERT_EQ(Run({"-o", "a.bmp", "HELLO WORLD"}).ExitCode, 0);
    EXPECT_EQ(fs::file_size(Folder / "a.bmp"), 120054u);
    ASSERT_EQ(Run({"-o", "grid.txt", "-q", "0", "HELLO WORLD"}).ExitCode, 0);
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "grid.txt"), ExpectedText(u"HELLO WORLD", 0));
    ASSERT_EQ(Run({"-o", "picture", "HELLO WORLD"}).ExitCode, 0); // no extension: PNG
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "picture").substr(0, 4), "\x89PNG");
    ASSERT_EQ(Run({"-t", "png", "-o", "picture.dat", "HELLO WORLD"}).ExitCode, 0); // an unknown one with -t
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "picture.dat").substr(0, 4), "\x89PNG");
    ASSERT_EQ(Run({"-t", "bmp", "-o", "really.png", "HELLO WORLD"}).ExitCode, 0);
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "really.png").substr(0, 2), "BM");
}

// SVG and EPS by option or extension, to a file or to standard output (even a
// terminal: they are text), and one per line in a batch.
TEST_F(ToolCli, VectorPicturesByTypeOrExtension) {
    ASSERT_EQ(Run({"-o", "a.svg", "-s", "250", "HELLO WORLD"}).ExitCode, 0);
    const std::string svg = TesseraTest::ReadFile(Folder / "a.svg");
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_NE(svg.find("width=\"250\" height=\"250\" viewBox=\"0 0 29 29\""), std::string::npos);
    ASSERT_EQ(Run({"-o", "b.EPS", "-s", "250", "HELLO WORLD"}).ExitCode, 0);
    const std::string eps = TesseraTest::ReadFile(Folder / "b.EPS");
    EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
    const TRun toOutput = Run({"-t", "svg", "-s", "250", "HELLO WORLD"});
    EXPECT_EQ(toOutput.ExitCode, 0) << toOutput.Err;
    EXPECT_EQ(toOutput.Out, svg);
    ASSERT_EQ(Run({"-t", "eps", "-o", "really.png", "-s", "250", "HELLO WORLD"}).ExitCode, 0);
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "really.png"), eps);
    EXPECT_NE(Run({"-t", "pdf", "HELLO WORLD"}).Err.find("(png, bmp, svg, eps, text, utf8, ansiutf8 or ansi)"),
              std::string::npos);

    TesseraTest::WriteFile(Folder / "list.txt", "one\ntwo\n");
    ASSERT_EQ(Run({"--batch", "list.txt", "-o", "vectors", "-t", "svg"}).ExitCode, 0);
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "vectors" / "2.svg").rfind("<svg ", 0), 0u);
}

TEST_F(ToolCli, TextAndHalfBlocksGoToStandardOutput) {
    // The "--" ends the options; the last run of this test relies on it to encode "-s" as text.
    const TRun text = Run({"-t", "text", "-q", "1", "--", "HELLO WORLD"});
    EXPECT_EQ(text.ExitCode, 0);
    EXPECT_EQ(text.Out, ExpectedText(u"HELLO WORLD", 1));
    const TRun empty = Run({"-t", "text", "-e", "4", ""});
    EXPECT_EQ(empty.ExitCode, 0);
    EXPECT_EQ(empty.Out, ""); // a grid without modules prints nothing
    const TRun blocks = Run({"-t", "utf8", "HELLO WORLD"});
    EXPECT_EQ(blocks.ExitCode, 0);
    EXPECT_EQ(std::count(blocks.Out.begin(), blocks.Out.end(), '\n'), 15); // 29 rows, two per line
    // These three bytes are the full block, U+2588, in UTF-8: two dark modules one above the
    // other.
    EXPECT_NE(blocks.Out.find("\xE2\x96\x88"), std::string::npos);
    const TRun dash = Run({"-t", "text", "--", "-s"});
    EXPECT_EQ(dash.ExitCode, 0);
    EXPECT_EQ(dash.Out, ExpectedText(u"-s", 4));
}

TEST_F(ToolCli, PicturesToStandardOutputEqualTheFile) {
    ASSERT_EQ(Run({"-o", "file.png", "-s", "120", "HELLO"}).ExitCode, 0);
    const TRun dash = Run({"-o", "-", "-s", "120", "HELLO"});
    EXPECT_EQ(dash.ExitCode, 0);
    EXPECT_EQ(dash.Out, TesseraTest::ReadFile(Folder / "file.png"));
    const TRun piped = Run({"-s", "120", "HELLO"}); // no -o, standard output is no terminal
    EXPECT_EQ(piped.Out, dash.Out);
    const TRun bmp = Run({"-o", "-", "-t", "bmp", "HELLO"});
    EXPECT_EQ(bmp.Out.size(), 120054u);
}

TEST_F(ToolCli, SizeQuietZoneColoursAndEncoding) {
    const TRun run = Run({"-s", "58", "-q", "4", "--color", "FF0000", "--background=#00FF00", "-e", "alphanumeric",
                          "-o", "c.png", "HELLO WORLD"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const TesseraTest::TPicture picture = TesseraTest::ReadPng(TesseraTest::ReadBytes((Folder / "c.png").string()));
    EXPECT_EQ(picture.Width, 58);
    EXPECT_EQ(picture.At(0, 0), 0x0000FF00u); // green quiet zone
    EXPECT_EQ(picture.At(8, 8), 0x000000FFu); // red finder corner (module 4 at 2 pixels)
    const TRun utf8 = Run({"-e", "utf-8-bom", "-o", "bom.png", "\xE2\x82\xAC"});
    ASSERT_EQ(utf8.ExitCode, 0);
    EXPECT_EQ(TesseraTest::DecodeQr(TesseraTest::ReadPng(TesseraTest::ReadBytes((Folder / "bom.png").string()))),
              std::vector<std::string>{"\xEF\xBB\xBF\xE2\x82\xAC"});
}

TEST_F(ToolCli, TextFromAFileOrStandardInput) {
    TesseraTest::WriteFile(Folder / "in.txt", "HELLO WORLD\n");
    const TRun file = Run({"-t", "text", "-i", "in.txt"});
    EXPECT_EQ(file.ExitCode, 0);
    EXPECT_EQ(file.Out, ExpectedText(u"HELLO WORLD", 4)); // the final line end is dropped
    const TRun input = Run({"-t", "text", "-i", "-"}, "HELLO WORLD\r\n");
    EXPECT_EQ(input.Out, file.Out);
    const TRun lines = Run({"-t", "text", "--input=-"}, "two\nlines\n");
    EXPECT_EQ(lines.Out, ExpectedText(u"two\nlines", 4));
}

TEST_F(ToolCli, HelpAndVersion) {
    const TRun help = Run({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_EQ(help.Out.rfind("Usage: tessera", 0), 0u);
    for (const char* option : {"--output", "--type", "--size", "--quiet-zone", "--encoding", "--color", "--background",
                               "--input", "--batch", "--version"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    // The bounds printed in the help have to agree with those that
    // ValuesOutOfRangeAreWrongCommandLines and the 16 MiB tests see enforced.
    for (const char* bound : {"pixels, 1 to 26754", "modules, 0 to 100", "workers, 1 to 256", "at most 16 MiB"})
        EXPECT_NE(help.Out.find(bound), std::string::npos) << bound;
    const TRun version = Run({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, "tessera 1.0.0\n");
}

TEST_F(ToolCli, FailuresExitNonZeroWithTheMessageAndLeaveNoFile) {
    TesseraTest::WriteFile(Folder / "digits.txt", std::string(7090, '7'));
    TesseraTest::WriteFile(Folder / "blocker", "a file");
    TesseraTest::WriteFile(Folder / "keep.png", "previous");
    struct TCase {
        std::vector<std::string> Arguments;
        int ExitCode;
        const char* Message;
    } const cases[] = {
        {{"--bogus", "x"}, 2, "tessera: unknown option '--bogus'\nTry 'tessera --help' for more information.\n"},
        {{"-s", "big", "x"}, 2, "tessera: invalid number 'big' for -s\n"},
        {{"-o", "x.png"}, 2, "tessera: no text given"},
        {{"-i", "digits.txt", "x"}, 2, "tessera: give either TEXT or -i FILE, not both"},
        {{"-e", "numeric", "-i", "digits.txt", "-o", "sub/new.png"}, 1, "tessera: "},
        {{"-e", "4", "-o", "new.png", ""}, 1, "tessera: Nothing to draw"},
        {{"-o", "blocker/sub/x.png", "x"}, 1, "tessera: Cannot create folder \""},
        {{"-o", "new.png", "bad\xC3"}, 1, "tessera: the text is not valid UTF-8 (byte offset 3)\n"},
        {{"-i", "missing.txt"}, 1, "tessera: cannot open input file \"missing.txt\"\n"},
        {{"--batch", "digits.txt"}, 2, "tessera: --batch needs an output folder"},
        {{"--batch", "digits.txt", "-o", "blocker"}, 1, "tessera: Cannot create folder \""},
        {{"--batch", "missing.txt", "-o", "out"}, 1, "tessera: cannot open batch file \"missing.txt\"\n"},
    };
    const std::vector<std::string> before = Entries();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arguments.front());
        const TRun run = Run(c.Arguments);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
        EXPECT_EQ(run.Err.rfind(c.Message, 0), 0u) << run.Err;
        EXPECT_GT(run.Err.size(), std::string("tessera: ").size());
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(Entries(), before); // no new, partial or temporary file
        EXPECT_EQ(TesseraTest::ReadFile(Folder / "keep.png"), "previous");
    }
}

TEST_F(ToolCli, BatchWritesOnePicturePerLine) {
    const std::vector<std::string> texts = {"first", "", "third line", "HELLO WORLD", "5", "six", "seven", "eight"};
    std::string list;
    for (std::size_t i = 0; i < texts.size(); ++i) list += texts[i] + (i == 2 ? "\r\n" : "\n");
    TesseraTest::WriteFile(Folder / "list.txt", list);
    const TRun run = Run({"--batch", "list.txt", "-o", "out/pictures", "-j", "3", "-s", "150"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, ""); // standard error is no terminal: no progress bar
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const fs::path picture = Folder / "out" / "pictures" / (std::to_string(i + 1) + ".png");
        const TesseraTest::TPicture png = TesseraTest::ReadPng(TesseraTest::ReadBytes(picture.string()));
        EXPECT_EQ(png.Width, 150);
        if (!texts[i].empty()) {
            EXPECT_EQ(TesseraTest::DecodeQr(png), std::vector<std::string>{texts[i]}) << i;
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder / "out" / "pictures"), fs::directory_iterator()), 8);
}

TEST_F(ToolCli, BatchReportsFailingLinesAndWritesTheOthers) {
    TesseraTest::WriteFile(Folder / "list.txt", "ok one\n" + std::string(3000, 'x') + "\nok three\nbad \xFF\n");
    const TRun run = Run({"--batch", "-", "-o", "out", "-t", "bmp"}, TesseraTest::ReadFile(Folder / "list.txt"));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("tessera: line 2: "), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("tessera: line 4: the text is not valid UTF-8 (byte offset 4)"), std::string::npos)
        << run.Err;
    EXPECT_LT(run.Err.find("line 2"), run.Err.find("line 4"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder / "out")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"1.bmp", "3.bmp"}));
}

TEST_F(ToolCli, BatchShowsAProgressBarOnlyOnATerminal) {
    std::string list;
    for (int i = 0; i < 50; ++i) list += "text " + std::to_string(i) + "\n";
    TesseraTest::WriteFile(Folder / "list.txt", list);
    const std::string shown = RunOnTerminal({"--batch", "list.txt", "-o", "out"});
    EXPECT_EQ(LastTerminalExit, 0) << shown;
    EXPECT_NE(shown.find("] 50/50"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[########################################]"), std::string::npos) << shown;
    // The same job with standard error redirected shows nothing (see BatchWritesOnePicturePerLine).
    EXPECT_EQ(Run({"--batch", "list.txt", "-o", "again"}).Err, "");
    EXPECT_TRUE(fs::exists(Folder / "out" / "50.png"));
}

TEST_F(ToolCli, PictureIsNotWrittenToATerminal) {
    // Standard output is a terminal and no -o is given, so the binary picture is refused as a
    // wrong command line.
    const std::string shown = RunOnTerminalExpectingFailure({"HELLO"});
    EXPECT_NE(shown.find("a picture is not written to a terminal"), std::string::npos) << shown;
}

TEST_F(ToolCli, ValuesOutOfRangeAreWrongCommandLines) {
    TesseraTest::WriteFile(Folder / "list.txt", "one\ntwo\n");
    TesseraTest::WriteFile(Folder / "keep.png", "previous");
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"-q", "-1", "-o", "new.png", "x"}, "invalid quiet zone '-1' for -q (0 to 100 modules)"},
        {{"-q", "101", "-o", "keep.png", "x"}, "invalid quiet zone '101' for -q (0 to 100 modules)"},
        {{"-s", "0", "-o", "new.png", "x"}, "invalid picture size '0' for -s (1 to 26754 pixels)"},
        {{"-s", "-5", "-o", "new.png", "x"}, "invalid picture size '-5' for -s (1 to 26754 pixels)"},
        {{"--size=26755", "-o", "keep.png", "x"}, "invalid picture size '26755' for --size (1 to 26754 pixels)"},
        {{"-o", "", "x"}, "empty file name for -o (a file, a folder or '-')"},
        {{"--batch", "list.txt", "-o", ""}, "empty file name for -o (a file, a folder or '-')"},
        {{"--batch", "list.txt", "-o", "out", "-j", "40000"}, "invalid number of jobs '40000' for -j (1 to 256)"},
    };
    const std::vector<std::string> before = Entries();
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(message);
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err, "tessera: " + std::string(message) + "\nTry 'tessera --help' for more information.\n");
        EXPECT_EQ(Entries(), before);
        EXPECT_EQ(TesseraTest::ReadFile(Folder / "keep.png"), "previous");
    }
}

TEST_F(ToolCli, InputTextIsAtMostSixteenMebibytes) {
    const std::string digits(kMaxText, '7');
    // The bound itself, and one final line end: taken whole, up to the last
    // byte (which the UTF-8 check then refuses, so that nothing is encoded).
    TesseraTest::WriteFile(Folder / "bound.txt", digits.substr(1) + "\xFF\r\n");
    TesseraTest::WriteFile(Folder / "over.txt", digits + "7");
    TesseraTest::WriteFile(Folder / "over-line.txt", digits + "7\n");
    const TRun bound = Run({"-i", "bound.txt", "-o", "x.png"});
    EXPECT_EQ(bound.ExitCode, 1);
    EXPECT_EQ(bound.Err, "tessera: the text is not valid UTF-8 (byte offset 16777215)\n");
    const std::pair<std::vector<std::string>, std::string> over[] = {
        {{"-i", "over.txt", "-o", "x.png"}, "input file \"over.txt\""},
        {{"-i", "over-line.txt", "-o", "x.png"}, "input file \"over-line.txt\""},
        {{"-i", "-", "-o", "x.png"}, "standard input"},
    };
    for (const auto& [arguments, name] : over) {
        const TRun run = Run(arguments, digits + "7");
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "tessera: " + name + " holds more than 16 MiB, the most a text may be\n");
    }
    EXPECT_FALSE(fs::exists(Folder / "x.png"));
}

// An endless input (as from /dev/zero) is read only up to the bound.
TEST_F(ToolCli, EndlessInputEndsAtTheBound) {
    // 256 MiB stands in for an endless source: far above the bound, yet finite, so a tool that
    // read on would fail the checks below instead of hanging.
    TFifoFeed feed(Folder / "endless", std::size_t{256} << 20, "");
    const TRun run = Run({"-i", "endless", "-o", "x.png"});
    // Called before the checks because the count is final only when the writing thread has ended.
    const std::size_t written = feed.Finish();
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "tessera: input file \"endless\" holds more than 16 MiB, the most a text may be\n");
    EXPECT_LT(written, kMaxText + (std::size_t{1} << 20)); // what the tool read and the pipe held
    EXPECT_FALSE(fs::exists(Folder / "x.png"));
}

TEST_F(ToolCli, BatchLineLongerThanTheBoundFailsAlone) {
    const std::string digits(kMaxText, '7');
    TesseraTest::WriteFile(Folder / "list.txt", digits.substr(1) + "\xFF\r\n" + digits + "7\n12345\n");
    const TRun run = Run({"--batch", "list.txt", "-o", "out", "-j", "2", "-t", "text"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "tessera: line 1: the text is not valid UTF-8 (byte offset 16777215)\n" // the bound is taken
                       "tessera: line 2: the line is longer than 16 MiB, the most a text may be\n"
                       "tessera: 2 of 3 lines failed\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder / "out")) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"3.txt"});
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "out" / "3.txt"), ExpectedText(u"12345", 4));
}

// A line far past the bound arrives through a pipe: it is read past, not kept,
// and the line after it is still made.
TEST_F(ToolCli, BatchReadsPastAnEndlessLineWithBoundedMemory) {
    // The peak a child reports includes what it had from this process before
    // the tool started: measure a small batch the same way.
    TesseraTest::WriteFile(Folder / "small.txt", "HELLO\n");
    const TRun small = Run({"--batch", "small.txt", "-o", "small"});
    ASSERT_EQ(small.ExitCode, 0) << small.Err;
    const std::size_t line = std::size_t{128} << 20;
    TFifoFeed feed(Folder / "list", line, "\nHELLO\n");
    const TRun run = Run({"--batch", "list", "-o", "out"});
    EXPECT_EQ(feed.Finish(), line + 7);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "tessera: line 1: the line is longer than 16 MiB, the most a text may be\n"
                       "tessera: 1 of 2 lines failed\n");
    EXPECT_FALSE(fs::exists(Folder / "out" / "1.png"));
    const TesseraTest::TPicture picture =
        TesseraTest::ReadPng(TesseraTest::ReadBytes((Folder / "out" / "2.png").string()));
    EXPECT_EQ(TesseraTest::DecodeQr(picture), std::vector<std::string>{"HELLO"});
    // Less than the line: it was never held (the bound's buffer, and under
    // ThreadSanitizer that buffer's shadow, stay well below it).
    EXPECT_LT(run.MaxResidentKiB - small.MaxResidentKiB, static_cast<long>(line / 1024));
}

// Under an address-space limit only some worker threads can start (each wants
// its stack): the batch runs on those and says so.
TEST_F(ToolCli, BatchRunsOnTheWorkersTheSystemCouldStart) {
    if (UnderSanitizer()) GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
    std::string list;
    for (int i = 1; i <= 64; ++i) list += std::to_string(i) + "\n";
    TesseraTest::WriteFile(Folder / "list.txt", list);
    const TRun run = Run({"--batch", "list.txt", "-o", "out", "-j", "64", "-t", "text"}, "", [] {
        // One malloc arena: a worker's own arena would reserve 64 MiB of the
        // limit at its first allocation, at a moment that varies from run to
        // run, and take from the others what their texts need.
        ::setenv("MALLOC_ARENA_MAX", "1", 1);
        const rlimit limit{std::size_t{96} << 20, std::size_t{96} << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const std::string note = "tessera: a batch worker could not start (";
    ASSERT_EQ(run.Err.rfind(note, 0), 0u) << run.Err;
    const std::size_t ran = run.Err.rfind("the batch ran on ");
    ASSERT_NE(ran, std::string::npos) << run.Err;
    const int workers = std::stoi(run.Err.substr(ran + 17));
    EXPECT_GE(workers, 1);
    EXPECT_LT(workers, 64);
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder / "out"), fs::directory_iterator()), 64);
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "out" / "64.txt"), ExpectedText(u"64", 4));
}

// Short of memory (an address-space limit, with a worker asked for every
// line), lines may fail but the batch never aborts: it ends with its status
// and its counts, and every line is a picture or a failure.
TEST_F(ToolCli, BatchShortOfMemoryEndsWithItsStatusAndCounts) {
    if (UnderSanitizer()) GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
    constexpr int kLines = 2000;
    std::string list;
    for (int i = 1; i <= kLines; ++i) list += std::to_string(i) + "\n";
    TesseraTest::WriteFile(Folder / "many.txt", list);
    for (const rlim_t kib : {50000, 60000}) {
        SCOPED_TRACE(kib);
        fs::remove_all(Folder / "out");
        const TRun run = Run({"--batch", "many.txt", "-o", "out", "-j", "256"}, "", [kib] {
            const rlimit limit{kib * 1024, kib * 1024};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        ASSERT_TRUE(run.ExitCode == 0 || run.ExitCode == 1) << run.ExitCode << "\n" << run.Err.substr(0, 2000);
        const auto pictures = static_cast<std::size_t>(
            fs::exists(Folder / "out") ? std::distance(fs::directory_iterator(Folder / "out"), fs::directory_iterator())
                                       : 0);
        std::size_t failed = 0, lineMessages = 0;
        for (std::size_t at = 0; (at = run.Err.find("tessera: line ", at)) != std::string::npos; ++at) ++lineMessages;
        if (run.ExitCode == 1) {
            const std::size_t last = run.Err.rfind("\ntessera: ") + 1;
            ASSERT_EQ(std::sscanf(run.Err.c_str() + last, "tessera: %zu of 2000 lines failed\n", &failed), 1)
                << run.Err.substr(last);
            EXPECT_EQ(run.Err.back(), '\n');
        }
        EXPECT_EQ(lineMessages, failed);
        EXPECT_EQ(pictures + failed, static_cast<std::size_t>(kLines)) << run.Err.substr(0, 2000);
    }
}

// Failing lines are told while the batch runs, in line order, and are not
// kept: a batch of many failing lines holds no more memory than a small one.
TEST_F(ToolCli, BatchTellsFailuresAsTheyHappenWithBoundedMemory) {
    const fs::path list = Folder / "list";
    ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
    std::string expected;
    for (int line = 1; line <= 100; ++line)
        expected += "tessera: line " + std::to_string(line) + ": the text is not valid UTF-8 (byte offset 0)\n";
    bool toldBeforeTheEnd = false;
    std::thread feed([&] {
        const int fd = ::open(list.c_str(), O_WRONLY);
        if (fd < 0) return;
        std::string bad;
        for (int line = 1; line <= 100; ++line) bad += "\xFF\n";
        toldBeforeTheEnd = ::write(fd, bad.data(), bad.size()) == static_cast<ssize_t>(bad.size());
        // The input stays open until the failures are on standard error (or 10 s).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (TesseraTest::ReadFile(Folder / ".stderr").size() < expected.size() &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        toldBeforeTheEnd = toldBeforeTheEnd && TesseraTest::ReadFile(Folder / ".stderr") == expected;
        const char tail[] = "HELLO\n";
        (void)!::write(fd, tail, sizeof tail - 1);
        ::close(fd);
    });
    // Standard error to a file of the test's, which the feeding thread watches.
    const pid_t child = TesseraTest::StartChild(
        TESSERA_CLI, {"--batch", (Folder / "list").string(), "-o", (Folder / "out").string(), "-j", "4", "-t", "text"},
        Folder / ".stdout", Folder / ".stderr");
    ASSERT_GT(child, 0);
    feed.join();
    const int exitCode = TesseraTest::WaitChild(child);
    const std::string err = TesseraTest::ReadFile(Folder / ".stderr");
    EXPECT_TRUE(toldBeforeTheEnd) << err;
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(err, expected + "tessera: 100 of 101 lines failed\n");
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "out" / "101.txt"), ExpectedText(u"HELLO", 4));

    // 200,000 failing lines (each record kept would be about 100 bytes); a
    // sanitizer holds freed memory back, so only a plain build can tell.
    if (UnderSanitizer()) return;
    TesseraTest::WriteFile(Folder / "small.txt", "\xFF\n");
    const TRun small = Run({"--batch", "small.txt", "-o", "small", "-t", "text"});
    std::string many;
    for (int line = 0; line < 200000; ++line) many += "\xFF\n";
    TesseraTest::WriteFile(Folder / "many.txt", many);
    const TRun large = Run({"--batch", "many.txt", "-o", "many", "-t", "text"});
    EXPECT_EQ(large.ExitCode, 1);
    EXPECT_NE(large.Err.find("tessera: line 200000: "), std::string::npos);
    EXPECT_NE(large.Err.find("tessera: 200000 of 200000 lines failed\n"), std::string::npos);
    EXPECT_LT(large.MaxResidentKiB - small.MaxResidentKiB, 8 * 1024);
}

// -e with a mode that cannot carry every character: the symbol is made of the
// rest (the generator's rule) and standard error says how many were left out
// and why; status 0.
TEST_F(ToolCli, EncodingThatLeavesCharactersOutSaysSo) {
    const std::string digits = "numeric carries only the digits 0 to 9";
    const std::string latin1 = "iso-8859-1 carries only the characters U+0000 to U+00FF";
    const struct TCase {
        const char* Encoding;
        uint32_t Value;
        std::string Text;
        std::u16string Kept;
        std::string Note; // empty: none
    } cases[] = {
        {"numeric", 1, "ABC", u"", "3 of 3 characters left out: " + digits},
        {"numeric", 1, "12-34", u"1234", "1 of 5 characters left out: " + digits},
        {"alphanumeric", 2, "Hello World", u"H W",
         "8 of 11 characters left out: alphanumeric carries only 0 to 9, A to Z, space and $ % * + - . / :"},
        // A character beyond U+FFFF (two code units) counts once.
        {"iso-8859-1", 3,
         "a\xE2\x82\xAC"
         "b\xF0\x9F\x98\x80",
         u"ab", "2 of 4 characters left out: " + latin1},
        {"numeric", 1, "0123", u"0123", ""},
        {"utf-8", 4, "\xF0\x9F\x98\x80", u"\U0001F600", ""},
        {"auto", 0, "any text", u"any text", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TRun run = Run({"-t", "text", "-e", c.Encoding, "--", c.Text});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Err, c.Note.empty() ? "" : "tessera: " + c.Note + "\n");
        QRCodeGenerator::TQCodeGenerator kept;
        kept.SetEncoding(c.Value);
        kept.SetData(c.Kept);
        EXPECT_EQ(run.Out, ExpectedText(kept.GetMatrix()));
    }

    // In a batch, on the line it concerns; the line is made.
    TesseraTest::WriteFile(Folder / "list.txt", "ABC\n0123\n12-34\n");
    const TRun batch = Run({"--batch", "list.txt", "-o", "out", "-t", "text", "-e", "numeric", "-j", "3"});
    EXPECT_EQ(batch.ExitCode, 0) << batch.Err;
    EXPECT_EQ(batch.Err, "tessera: line 1: 3 of 3 characters left out: " + digits +
                             "\ntessera: line 3: 1 of 5 characters left out: " + digits + "\n");
    QRCodeGenerator::TQCodeGenerator kept;
    kept.SetEncoding(1);
    kept.SetData(u"1234");
    EXPECT_EQ(TesseraTest::ReadFile(Folder / "out" / "3.txt"), ExpectedText(kept.GetMatrix()));
    EXPECT_TRUE(fs::exists(Folder / "out" / "1.txt") && fs::exists(Folder / "out" / "2.txt"));
}
