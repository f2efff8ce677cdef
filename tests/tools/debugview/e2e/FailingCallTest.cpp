// What a support engineer sees: with tessera-debugview --follow running, a
// failing call of the command-line tool (a text no symbol holds) arrives as
// one kind 2 message whose text is the exception text followed by the
// process report with every section.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FileText.h"
#include "Waits.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "FileText.h"
#include "ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

using TesseraTest::ReadFile;
using TesseraTest::WaitFor;

// The program of arguments[0], its output and errors both into output.
pid_t Spawn(const std::vector<std::string>& arguments, const fs::path& output) {
    return TesseraTest::StartChild(arguments[0], {arguments.begin() + 1, arguments.end()}, output, output);
}

// The viewer's blocks begin with "TIME  kind K  process P  thread T  TITLE".
struct TBlock {
    std::string Header;
    std::string Text;
};

std::vector<TBlock> Blocks(const std::string& output) {
    std::vector<TBlock> blocks;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // The line must hold all three fields, so report text that mentions one of them is not
        // taken for a header. Lines before the first header, such as errors the viewer prints at
        // its start, belong to no block and are dropped.
        if (line.find("  kind ") != std::string::npos && line.find("  process ") != std::string::npos &&
            line.find("  thread ") != std::string::npos)
            blocks.push_back({line, ""});
        else if (!blocks.empty())
            blocks.back().Text += line + "\n";
    }
    return blocks;
}

TEST(DebugViewEndToEnd, AFailingToolCallArrivesAsOneReportWithEverySection) {
    const TesseraTest::TScratchFolder scratch("debugview-e2e");
    const fs::path folder = scratch.Path();
    const fs::path ready = folder / "ready", viewerOutput = folder / "viewer.txt", toolOutput = folder / "tool.txt";

    const pid_t viewer = Spawn({TESSERA_DEBUGVIEW, "--follow", "--ready-file", ready.string()}, viewerOutput);
    ASSERT_GT(viewer, 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(ready); }, std::chrono::seconds(10))) << ReadFile(viewerOutput);

    const fs::path picture = folder / "never.png";
    const pid_t tool = Spawn({TESSERA_CLI, "-o", picture.string(), std::string(3000, 'x')}, toolOutput);
    EXPECT_EQ(TesseraTest::WaitChild(tool), 1) << ReadFile(toolOutput);
    EXPECT_FALSE(fs::exists(picture));
    const std::string said = ReadFile(toolOutput);
    EXPECT_NE(said.find("The text does not fit any QR code version"), std::string::npos) << said;

    // The tool has ended, so everything it sent has been handed over; the
    // viewer prints each message as it completes.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(viewerOutput).find("Environment:") != std::string::npos; },
                        std::chrono::seconds(10)));
    kill(viewer, SIGTERM);
    EXPECT_EQ(TesseraTest::WaitChild(viewer), 0);

    const std::vector<TBlock> blocks = Blocks(ReadFile(viewerOutput));
    std::vector<TBlock> reports;
    for (const TBlock& block : blocks)
        if (block.Header.find("  kind 2  ") != std::string::npos) reports.push_back(block);
    ASSERT_EQ(reports.size(), 1u) << ReadFile(viewerOutput);
    const TBlock& report = reports[0];
    EXPECT_NE(report.Header.find("  process " + std::to_string(tool) + "  "), std::string::npos) << report.Header;
    EXPECT_NE(report.Header.find("Raising exception from thread "), std::string::npos) << report.Header;
    EXPECT_EQ(report.Text.rfind("Exception ", 0), 0u) << report.Text.substr(0, 200);
    EXPECT_NE(report.Text.find("The text does not fit any QR code version: 3000 bytes in byte mode"),
              std::string::npos);
    // Every section of the report, in its order.
    size_t at = 0;
    for (const char* label : {"Exception address: ",
                              "Call stack:",
                              "CPU count: ",
                              "Process/system affinity mask: ",
                              "Large memory blocks: ",
                              "Medium memory blocks: ",
                              "Small memory blocks: ",
                              "Total memory usage: ",
                              "Process started: ",
                              "Command line: ",
                              "Current directory: ",
                              "Timestamp: ",
                              "Time zone: ",
                              "Module: \"",
                              "Target platform: ",
                              "Target build: ",
                              "Version: ",
                              "Format settings:",
                              "OS format settings:",
                              "Loaded modules:",
                              "Instance log info:",
                              "State items info:",
                              "System info:",
                              "Environment:"}) {
        const size_t found = report.Text.find(label, at);
        EXPECT_NE(found, std::string::npos) << label;
        if (found != std::string::npos) at = found;
    }
    // The instance log holds the tool's start-up line.
    EXPECT_NE(report.Text.find("  Instance shared procs are not obtained"), std::string::npos);
}

} // namespace
