// What a support engineer sees: with tessera-debugview --follow running, a
// failing call of the command-line tool (a text no symbol holds) arrives as
// one kind 2 message whose text is the exception text followed by the
// process report with every section.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ProcessWaits.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) { return Tessera::Tool::DebugView::Testing::ReadText(path); }
using Tessera::Tool::DebugView::Testing::WaitFor;

pid_t Spawn(const std::vector<std::string>& arguments, const fs::path& output) {
    const pid_t child = fork();
    if (child == 0) {
        FILE* file = std::fopen(output.c_str(), "w");
        if (file == nullptr) _exit(126);
        dup2(fileno(file), STDOUT_FILENO);
        dup2(fileno(file), STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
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
        if (line.find("  kind ") != std::string::npos && line.find("  process ") != std::string::npos &&
            line.find("  thread ") != std::string::npos)
            blocks.push_back({line, ""});
        else if (!blocks.empty())
            blocks.back().Text += line + "\n";
    }
    return blocks;
}

TEST(DebugViewEndToEnd, AFailingToolCallArrivesAsOneReportWithEverySection) {
    const fs::path folder = fs::path(testing::TempDir()) / ("debugview-e2e-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path ready = folder / "ready", viewerOutput = folder / "viewer.txt", toolOutput = folder / "tool.txt";

    const pid_t viewer = Spawn({TESSERA_DEBUGVIEW, "--follow", "--ready-file", ready.string()}, viewerOutput);
    ASSERT_GT(viewer, 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(ready); }, std::chrono::seconds(10))) << ReadFile(viewerOutput);

    const fs::path picture = folder / "never.png";
    const pid_t tool = Spawn({TESSERA_CLI, "-o", picture.string(), std::string(3000, 'x')}, toolOutput);
    int status = 0;
    ASSERT_EQ(waitpid(tool, &status, 0), tool);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << ReadFile(toolOutput);
    EXPECT_FALSE(fs::exists(picture));
    const std::string said = ReadFile(toolOutput);
    EXPECT_NE(said.find("The text does not fit any QR code version"), std::string::npos) << said;

    // The tool has ended, so everything it sent has been handed over; the
    // viewer prints each message as it completes.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(viewerOutput).find("Environment:") != std::string::npos; },
                        std::chrono::seconds(10)));
    kill(viewer, SIGTERM);
    ASSERT_EQ(waitpid(viewer, &status, 0), viewer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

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
    fs::remove_all(folder);
}

} // namespace
