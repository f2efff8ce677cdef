// Named objects whose files another process cut short or overwrote, in this
// process: nothing crashes, a wait neither hangs nor spins, what is missing
// reads as zeros, and Create makes a damaged block anew.
#include "diagnostics/channel/SharedObjects.h"
#include "diagnostics/channel/platform/posix/SharedFile.h"
#include "diagnostics/channel/platform/posix/SharedObjectLayout.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <vector>

namespace {

using namespace Varno::Common::DebugTools::Shared;
using Posix::SharedObjectPath;

double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

TEST(DamagedObjects, AWaitOnAnEventCutShortSleepsAndEnds) {
    const std::string name = "Global\\DamagedTest.Event";
    auto event = TNamedEvent::Create(name, false);
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(truncate(SharedObjectPath(name).c_str(), 0), 0);
    EXPECT_FALSE(event->IsSignalled()) << "what is missing reads as zeros";
    // Set writes the state back, but the wake-up count stays behind the end
    // of the file, where the page holds what the kernel added and a read gives 0.
    event->Set();
    EXPECT_EQ(event->Wait(0), TWaitResult::wrSignalled);
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuMilliseconds();
    EXPECT_EQ(event->Wait(300), TWaitResult::wrTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
    EXPECT_LT(ThreadCpuMilliseconds() - cpu, 100.0) << "the wait slept, it did not spin";
}

TEST(DamagedObjects, ABufferCutShortReadsAsZerosAndTakesWritesAgain) {
    const std::string name = "Global\\DamagedTest.Buffer";
    auto buffer = TSharedMemory::Create(name, 4096);
    ASSERT_NE(buffer, nullptr);
    const std::vector<uint8_t> bytes(4096, 0x5A);
    ASSERT_TRUE(buffer->Write(0, bytes));
    ASSERT_EQ(truncate(SharedObjectPath(name).c_str(), 100), 0);
    std::vector<uint8_t> seen(4096, 0xFF);
    ASSERT_TRUE(buffer->Read(0, seen));
    EXPECT_EQ(std::vector<uint8_t>(seen.begin(), seen.begin() + 100), std::vector<uint8_t>(100, 0x5A));
    EXPECT_EQ(std::vector<uint8_t>(seen.begin() + 100, seen.end()), std::vector<uint8_t>(3996, 0));
    EXPECT_TRUE(buffer->Write(4000, std::vector<uint8_t>(96, 1)));
    ASSERT_TRUE(buffer->Read(0, seen));
    EXPECT_EQ(seen[4095], 1);
}

TEST(DamagedObjects, CreateMakesADamagedBlockAnewAndKeepsAValidOne) {
    using namespace Posix;
    const std::string name = "Global\\DamagedTest.Blocks";
    auto holder = TNamedEvent::Create(name, true); // keeps the file while the others come and go
    ASSERT_NE(holder, nullptr);
    holder->Set();
    ASSERT_TRUE(TNamedEvent::Create(name, false)->IsSignalled()) << "a valid event is opened as it is";
    const struct {
        const char* Damage;
        uint32_t Word;
        uint64_t Offset;
    } cases[] = {
        {"magic", 0x12345678, MagicOffset},
        {"kind", 0x12345678, KindOffset},
        {"reset flag", 7, ManualResetOffset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Damage);
        const int fd = open(SharedObjectPath(name).c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, &c.Word, sizeof c.Word, static_cast<off_t>(c.Offset)), 4);
        close(fd);
        auto remade = TNamedEvent::Create(name, false);
        ASSERT_NE(remade, nullptr);
        EXPECT_FALSE(remade->IsSignalled()) << "made anew: not set";
        remade->Set();
        EXPECT_EQ(remade->Wait(0), TWaitResult::wrSignalled);
        EXPECT_EQ(remade->Wait(0), TWaitResult::wrTimeout) << "auto reset, as this Create asked";
    }
    auto mutex = TNamedMutex::Create(name);
    EXPECT_EQ(mutex, nullptr) << "a valid event is no mutex";
}

} // namespace
