#include "ChildProcess.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "FileText.h"
#include "ScratchFolder.h"

namespace TesseraTest {
namespace {

// The argument vector, made before fork: between fork and exec only calls
// that are safe in a child of a threaded process run (no allocation).
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

[[noreturn]] void Exec(const std::string& program, const std::vector<char*>& argv) {
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

void Redirect(const char* path, int flags, int to) {
    const int fd = ::open(path, flags, 0600);
    if (fd < 0) ::_exit(126);
    ::dup2(fd, to);
    ::close(fd);
}

} // namespace

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

TChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments, const TChildStart& start) {
    // The streams go through files of their own folder, so that the program
    // sees a regular file as its input and the test's folder holds only what
    // the program made.
    const TScratchFolder streams("tessera-child");
    const std::filesystem::path in = streams / "stdin", out = streams / "stdout", err = streams / "stderr";
    WriteFile(in, start.Input);
    const std::vector<char*> argv = ArgumentVector(program, arguments);
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot start " + program);
    if (child == 0) {
        if (!start.Folder.empty() && ::chdir(start.Folder.c_str()) != 0) ::_exit(126);
        Redirect(in.c_str(), O_RDONLY, 0);
        Redirect(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 1);
        if (start.ErrorToOutput)
            ::dup2(1, 2);
        else
            Redirect(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2);
        std::signal(SIGPIPE, SIG_DFL); // as a shell starts it
        if (start.InChild) start.InChild();
        Exec(program, argv);
    }
    int status = 0;
    rusage usage{};
    TChildRun run;
    if (::wait4(child, &status, 0, &usage) != child) return run;
    run.ExitCode = ExitCodeOf(status);
    run.MaxResidentKiB = usage.ru_maxrss;
    run.Out = ReadFile(out);
    run.Err = ReadFile(err);
    return run;
}

TChildRun RunShell(const std::string& command, const TChildStart& start) {
    return RunChild("/bin/sh", {"-c", command}, start);
}

pid_t StartChild(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& out, const std::filesystem::path& err) {
    const std::vector<char*> argv = ArgumentVector(program, arguments);
    const std::string outName = out.string(), errName = err.string();
    const pid_t child = ::fork();
    if (child == 0) {
        Redirect(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 1);
        if (errName == outName)
            ::dup2(1, 2);
        else
            Redirect(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2);
        Exec(program, argv);
    }
    return child;
}

int WaitChild(pid_t child) {
    int status = 0;
    if (child <= 0 || ::waitpid(child, &status, 0) != child) return -1;
    return ExitCodeOf(status);
}

} // namespace TesseraTest
