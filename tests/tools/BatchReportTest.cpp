// The batch's report of its lines: finished out of order by the workers, told
// in line order as soon as the lines before are done, with a bounded window.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "BatchReport.h"

using Tessera::Tool::TBatchReport;

namespace {

std::string Told(std::size_t line, const char* message) {
    return "tessera: line " + std::to_string(line) + ": " + message + "\n";
}

// Notes are told in the same order and do not count as failures.
TEST(ToolBatchReport, TellsFailuresInLineOrderAsSoonAsTheLinesBeforeAreDone) {
    TBatchReport report(false);
    ::testing::internal::CaptureStderr();
    report.Finish(3, "third");
    report.Finish(2, nullptr, "a note on a line that was made");
    report.Finish(5, "fifth");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ""); // line 1 is still open
    ::testing::internal::CaptureStderr();
    report.Finish(1, "first");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              Told(1, "first") + Told(2, "a note on a line that was made") + Told(3, "third"));
    ::testing::internal::CaptureStderr();
    report.Finish(4, nullptr);
    report.Finish(6, "sixth");
    report.Finish(7, nullptr, "noted at once");
    report.PrintSummary(7);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              Told(5, "fifth") + Told(6, "sixth") + Told(7, "noted at once") + "tessera: 4 of 7 lines failed\n");
    EXPECT_EQ(report.Failed(), 4u);
}

TEST(ToolBatchReport, NoSummaryWithoutFailuresAndTheBarLineClearedFirst) {
    TBatchReport quiet(false);
    quiet.Finish(1, nullptr);
    ::testing::internal::CaptureStderr();
    quiet.PrintSummary(1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    TBatchReport overBar(true);
    ::testing::internal::CaptureStderr();
    overBar.Finish(1, "wrong");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\r\033[K" + Told(1, "wrong"));
}

// A line a whole window ahead of the first open one waits for it; the slots
// are used again round the window without mixing lines up.
TEST(ToolBatchReport, ALineAWindowAheadWaitsForTheFirstOpenOne) {
    constexpr std::size_t kWindow = TBatchReport::kWindow;
    TBatchReport report(false);
    ::testing::internal::CaptureStderr();
    for (std::size_t line = 2; line < kWindow; ++line) report.Finish(line, line == kWindow - 1 ? "last" : nullptr);
    std::atomic<bool> finished{false};
    std::thread ahead([&] {
        report.Finish(kWindow + 1, "ahead");
        finished.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(finished.load());
    report.Finish(1, nullptr);
    ahead.join();
    report.Finish(kWindow, "at the window");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              Told(kWindow - 1, "last") + Told(kWindow, "at the window") + Told(kWindow + 1, "ahead"));
}

} // namespace
