// The child-process runner: what the program read, wrote and ended with.

#include <gtest/gtest.h>

#include <unistd.h>

#include "ChildProcess.h"
#include "FileText.h"
#include "ScratchFolder.h"

namespace {

using TesseraTest::RunShell;

// In sh -c, the first word after the script becomes $0 and the next $1, so the text on the error
// stream shows both arguments arriving apart and the space in "first arg" kept.
TEST(ChildProcess, PassesInputAndArgumentsAndCapturesBothStreamsAndTheStatus) {
    const TesseraTest::TChildRun run = TesseraTest::RunChild(
        "/bin/sh", {"-c", "cat; echo \"$0|$1\" >&2; exit 3", "first arg", "second"}, {.Input = "from stdin\n"});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Out, "from stdin\n");
    EXPECT_EQ(run.Err, "first arg|second\n");
    EXPECT_GT(run.MaxResidentKiB, 0);
}

TEST(ChildProcess, ReportsASignalAsAShellDoesAndAProgramThatCannotStart) {
    // $$ is the shell's own process id, so the shell ends itself by the signal. SIGTERM is 15,
    // which makes the expected code 143, apart from the small codes a script exits with.
    EXPECT_EQ(RunShell("kill -TERM $$").ExitCode, 128 + SIGTERM);
    EXPECT_EQ(TesseraTest::RunChild("/no/such/program", {}).ExitCode, 127);
}

TEST(ChildProcess, RunsInTheGivenFolderWhichKeepsOnlyWhatTheProgramMade) {
    const TesseraTest::TScratchFolder folder("tessera-support");
    const TesseraTest::TChildRun run =
        RunShell("pwd; echo oops >&2; touch made", {.Folder = folder.Path(), .ErrorToOutput = true});
    // pwd and the redirected echo land in one text in the order they ran, which leaves Err empty.
    EXPECT_EQ(run.Out, folder.Path().string() + "\noops\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"made"});
}

TEST(ChildProcess, AStartedChildWritesWhereItWasToldAndIsWaitedFor) {
    const TesseraTest::TScratchFolder folder("tessera-support");
    const pid_t child =
        TesseraTest::StartChild("/bin/sh", {"-c", "echo out; echo err >&2; exit 5"}, folder / "both", folder / "both");
    ASSERT_GT(child, 0);
    EXPECT_EQ(TesseraTest::WaitChild(child), 5);
    // Both streams were given the same path, so finding both lines shows that neither one cut off
    // or overwrote the other.
    EXPECT_EQ(TesseraTest::ReadFile(folder / "both"), "out\nerr\n");
    EXPECT_EQ(TesseraTest::WaitChild(child), -1); // already waited for
}

} // namespace
