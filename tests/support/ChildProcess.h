#pragma once
// Programs run by the tests as a shell would start them: arguments, a
// standard input, standard output and error captured, and the exit status
// (128 + the signal for a program a signal ended, as a shell reports it).

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace TesseraTest {

struct TChildRun {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
    long MaxResidentKiB = 0; // the program's peak resident memory
};

struct TChildStart {
    std::filesystem::path Folder{}; // the working folder; empty: the test's own
    std::string Input{};            // standard input, from a file
    bool ErrorToOutput = false;     // standard error into Out, as 2>&1
    // Runs in the child just before the program starts.
    std::function<void()> InChild{};
};

// Runs program (a path) with arguments and waits for it.
TChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments,
                   const TChildStart& start = {});
// Runs a shell command line (/bin/sh -c) and waits for it.
TChildRun RunShell(const std::string& command, const TChildStart& start = {});

// Starts program with standard output to out and standard error to err (the
// same file when they are equal) and returns at once: the child's id, -1
// when it could not start.
pid_t StartChild(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& out, const std::filesystem::path& err);
// Waits for a started child: its exit status as RunChild gives it, -1 when
// there is no such child.
int WaitChild(pid_t child);
// The exit status as RunChild gives it, from a status of waitpid.
int ExitCodeOf(int status);

} // namespace TesseraTest
