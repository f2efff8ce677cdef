// The start-up table: start-ups in order, shutdowns in reverse, the failure
// rule (a failing start-up is shut down too, with everything before it), and
// the run-once module guard.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "foundation/core/ModuleSequence.h"
#include "ExpectThrow.h"

using Varno::Common::Startup::TModuleEntry;
using Varno::Common::Startup::TModuleGuard;
using Varno::Common::Startup::TModuleSequence;

namespace {

// The table's procedures are plain function pointers, so what they record
// lives here; the fixture resets it for every case.
std::string Trace;
bool FailLast = false;

void StartA() { Trace += "+A"; }
void StopA() { Trace += "-A"; }
void StartB() { Trace += "+B"; }
void StopB() {
    Trace += "-B";
    throw std::runtime_error("B");
}
void StopC() { Trace += "-C"; }
void StartD() {
    Trace += "+D";
    if (FailLast) throw std::runtime_error("D");
}
void StopD() { Trace += "-D"; }

constexpr TModuleEntry Table[] = {
    {"A", &StartA, &StopA},
    {"B", &StartB, &StopB},
    {"C", nullptr, &StopC}, // an empty start-up slot
    {"D", &StartD, &StopD},
};

class ModuleSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Trace.clear();
        FailLast = false;
    }
};

TEST_F(ModuleSequenceTest, StartsInOrderAndShutsDownInReversePastAFailingShutdown) {
    TModuleSequence normal(Table);
    normal.Startup();
    EXPECT_EQ(Trace, "+A+B+D");
    EXPECT_EQ(normal.StartedCount(), 4);

    Trace.clear();
    EXPECT_TRUE(TesseraTest::Throws<std::exception>([&] { normal.Shutdown(); }, "B"));
    EXPECT_EQ(Trace, "-D-C-B-A");
    EXPECT_EQ(normal.StartedCount(), 0);
}

TEST_F(ModuleSequenceTest, AFailingLastStartupShutsEverythingDownFromItselfAndPassesItsFailureOn) {
    FailLast = true;
    TModuleSequence failing(Table);
    EXPECT_TRUE(TesseraTest::Throws<std::exception>([&] { failing.Startup(); }, "D"));
    EXPECT_EQ(Trace, "+A+B+D-D-C-B-A");
    EXPECT_EQ(failing.StartedCount(), 0);
}

TEST(ModuleGuardTest, StartupWorksOnceShutdownOnlyAfterItAndOnce) {
    TModuleGuard guard;
    EXPECT_FALSE(guard.EnterShutdown());

    TModuleGuard fresh;
    EXPECT_TRUE(fresh.EnterStartup());
    EXPECT_FALSE(fresh.EnterStartup());

    TModuleGuard paired;
    paired.EnterStartup();
    EXPECT_TRUE(paired.EnterShutdown());
    EXPECT_FALSE(paired.EnterShutdown());
}

} // namespace
