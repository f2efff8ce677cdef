// A process that sends debug messages and then forks (as multiprocessing
// does): parent and child are two writers, each with a hold of its own on the
// writer mutex, and every message of both reaches the viewer whole.
#include "ChannelProcesses.h"
#include "FileText.h"
#include "Waits.h"
#include "diagnostics/DebugMessage.h"
#include "diagnostics/channel/DebugChannel.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace {

using namespace Varno::Common::DebugTools;
using namespace Varno::Common::DebugTools::Testing;
using TesseraTest::WaitFor;

constexpr int Messages = 300;

// Widens the text one char at a time, which holds because the names and digits passed in are plain
// ASCII.
std::u16string Text(const char* who, int number) {
    const std::string text = who + std::to_string(number);
    return std::u16string(text.begin(), text.end());
}

// Counts matches that don't overlap, as each search resumes behind the previous match.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

using ForkedSender = TProcessTest;

TEST_F(ForkedSender, ParentAndChildTakeTurnsAndEveryMessageArrivesWhole) {
    TViewerProcess viewer(Folder);
    ASSERT_TRUE(viewer.Ready()) << viewer.Output();
    const pid_t sender = fork();
    if (sender == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        StartDebugChannel(true, 0x7F0000);
        SendDebugMessage(2, u"Fork", u"before the fork"); // the objects are open now
        const pid_t child = fork();
        const char* const who = child == 0 ? "child " : "parent ";
        for (int i = 0; i < Messages; ++i) SendDebugMessage(2, u"Fork", Text(who, i));
        // Leaves through _exit, so the child never runs the destructor of the viewer it copied
        // from the test, which would kill the real one.
        if (child == 0) _exit(0);
        // The child's code becomes the sender's own, so a child ended by a signal fails the test
        // as 128 + that signal.
        const int code = Join(child);
        StopDebugChannel();
        _exit(code);
    }
    EXPECT_EQ(Join(sender), 0);
    const std::string last = "child " + std::to_string(Messages - 1) + "\n";
    // The two writers finish in either order, so both last messages are awaited, number 299 of
    // each.
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::string output = viewer.Output();
            return output.find(last) != std::string::npos &&
                   output.find("parent " + std::to_string(Messages - 1) + "\n") != std::string::npos;
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(viewer.Stop(), 0);
    const std::string output = viewer.Output();
    // The pattern spans the end of a header line and the start of its text, so a text under the
    // wrong header is not counted. Numbers 0 to 299 give 300 matches per writer.
    EXPECT_EQ(Occurrences(output, "  Fork\nparent "), static_cast<size_t>(Messages));
    EXPECT_EQ(Occurrences(output, "  Fork\nchild "), static_cast<size_t>(Messages));
    EXPECT_EQ(output.find("tessera-debugview: dropped"), std::string::npos) << "no message was cut or mixed";
    EXPECT_TRUE(ShmEmpty());
}

} // namespace
