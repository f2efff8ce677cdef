/*
 * Checks how row work is split over threads: which ranges a row operation receives, on which
 * thread each one runs, and that the panes come out the same whatever the split. The first tests
 * pass their own operation to ForRowRanges and record its calls, so they need no pane. The last
 * two go through SetSize, LockPane and ReprestationPane instead and compare the pixels with values
 * worked out here. In both kinds the thread count is set before the work under test starts, and
 * the picture's width matters as much as its row count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "RasterFixtures.h"
#include "raster/Raster.h"
#include "ExpectThrow.h"

using namespace Varno::Common::Raster;

namespace {

// One call of the operation as the test saw it. Both rows are inclusive, so a range of one row has
// First equal to Last. Thread is what tells a worker from the calling thread.
struct TSeenRange {
    int32_t First, Last;
    void* Context;
    std::thread::id Thread;
};

// Returns the ranges in row order, one entry per call of the operation. Reading the list without
// the lock at the end relies on ForRowRanges returning only after its last range has ended.
std::vector<TSeenRange> RunRecorded(TRaster& raster, void* context, int32_t count) {
    std::mutex lock;
    std::vector<TSeenRange> seen;
    raster.ForRowRanges(
        [&](void* data) {
            const auto& range = *static_cast<TRowRange*>(data);
            // Several workers may append at once, and push_back on a shared vector needs them one
            // at a time.
            std::lock_guard guard(lock);
            seen.push_back({range.FirstRow, range.LastRow, range.Context, std::this_thread::get_id()});
        },
        context, count);
    // Workers finish in no fixed order; sorting by first row lets the tests compare by index.
    std::sort(seen.begin(), seen.end(), [](const TSeenRange& a, const TSeenRange& b) { return a.First < b.First; });
    return seen;
}

// A raster wide enough that every range holds a worker's worth of pixels (no
// pane is made: the rows the tests run are the operation's own).
void MakeWide(TRaster& raster) { raster.SetSize(65536, 1, false); }

} // namespace

TEST(RasterThreads, ForRowRangesSplits1025RowsIntoFourWorkerRanges) {
    TRaster raster;
    MakeWide(raster);
    raster.SetThreadCount(4);
    int marker = 0;
    const auto seen = RunRecorded(raster, &marker, 1025);
    ASSERT_EQ(seen.size(), 4u);
    // 1025 div 4 = 256 rows a range; the last one also takes the remaining row, so it holds 257.
    const int32_t expected[4][2] = {{0, 255}, {256, 511}, {512, 767}, {768, 1024}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].First, expected[i][0]);
        EXPECT_EQ(seen[i].Last, expected[i][1]);
        EXPECT_EQ(seen[i].Context, &marker);
        EXPECT_NE(seen[i].Thread, std::this_thread::get_id()) << "runs on a worker";
    }
}

TEST(RasterThreads, EveryRowIsProcessedExactlyOnce) {
    for (int32_t workers : {2, 3, 8, 16}) {
        for (int32_t count : {1025, 4000, 4099}) {
            SCOPED_TRACE(testing::Message() << workers << " workers, " << count << " rows");
            TRaster raster;
            MakeWide(raster);
            raster.SetThreadCount(workers);
            // Counters start at zero and are atomic, so a row given to two ranges shows up as 2
            // instead of a lost update.
            std::vector<std::atomic<int>> hits(static_cast<size_t>(count));
            raster.ForRowRanges(
                [&](void* data) {
                    const auto& range = *static_cast<TRowRange*>(data);
                    for (int32_t row = range.FirstRow; row <= range.LastRow; ++row) hits[static_cast<size_t>(row)]++;
                },
                nullptr, count);
            for (int32_t row = 0; row < count; ++row) ASSERT_EQ(hits[static_cast<size_t>(row)].load(), 1) << row;
        }
    }
}

TEST(RasterThreads, ThreadCountBelowOneRunsTheRowsOnTheCallingThread) {
    for (int32_t threads : {0, -3}) {
        TRaster raster;
        raster.SetThreadCount(threads);
        const auto seen = RunRecorded(raster, nullptr, 2000);
        ASSERT_EQ(seen.size(), 1u) << threads;
        EXPECT_EQ(seen[0].First, 0);
        EXPECT_EQ(seen[0].Last, 1999);
        EXPECT_EQ(seen[0].Thread, std::this_thread::get_id());
    }
}

// Below 16,384 pixels a range, threads would cost more than they save: the
// rows run as one range on the calling thread, at the edge and well below it.
TEST(RasterThreads, NarrowPicturesRunOnTheCallingThread) {
    struct TCase {
        int32_t Width, Rows, Workers;
        size_t Ranges;
    };
    // The pixels are shared out over the requested workers: 63 x 1025 / 4 is 16,143, too few,
    // while 64 x 1025 / 4 is 16,400. With 8 workers, 2047 rows give 16,376 each and 2048 give
    // exactly 16,384, which is enough. A miss means one range, not fewer workers.
    for (const TCase& c : {TCase{8, 1025, 4, 1}, TCase{63, 1025, 4, 1}, TCase{64, 1025, 4, 4}, TCase{64, 2047, 8, 1},
                           TCase{64, 2048, 8, 8}}) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Rows << ", " << c.Workers << " workers");
        TRaster raster;
        raster.SetSize(c.Width, c.Rows, false);
        raster.SetThreadCount(c.Workers);
        const auto seen = RunRecorded(raster, nullptr, c.Rows);
        ASSERT_EQ(seen.size(), c.Ranges);
        EXPECT_EQ(seen.front().First, 0);
        EXPECT_EQ(seen.back().Last, c.Rows - 1);
        // Compares two conditions: a single range must be on the calling thread, and with several
        // none may be.
        for (const TSeenRange& range : seen) EXPECT_EQ(range.Thread == std::this_thread::get_id(), c.Ranges == 1);
    }
}

TEST(RasterThreads, MoreWorkersThanRowsStillCoverEveryRow) {
    TRaster raster;
    MakeWide(raster);
    raster.SetThreadCount(1500); // 1100 div 1500 = 0: only the last range holds rows
    const auto seen = RunRecorded(raster, nullptr, 1100);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].First, 0);
    EXPECT_EQ(seen[0].Last, 1099);
}

TEST(RasterThreads, AFailingRangeRaisesAfterAllRangesHaveEnded) {
    TRaster raster;
    MakeWide(raster);
    raster.SetThreadCount(4);
    std::atomic<int> finished{0};
    ASSERT_TRUE(TesseraTest::Throws<std::runtime_error>(
        [&] {
            raster.ForRowRanges(
                [&](void* data) {
                    const auto& range = *static_cast<TRowRange*>(data);
                    // Row 256 starts the second of the four ranges, so exactly one range throws.
                    if (range.FirstRow == 256) throw std::runtime_error("range failed");
                    // Keeps the other ranges busy after the throw; were the exception passed on
                    // without waiting for them, the count below would fall short of 3.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ++finished;
                },
                nullptr, 1025);
        },
        "range failed"));
    EXPECT_EQ(finished.load(), 3);
}

TEST(RasterThreads, DefaultFillAndResizeOfTallPanesUseWorkersAndCoverEveryRow) {
    TRaster raster;
    raster.SetThreadCount(4);
    raster.SetDefaultColor(0x00336699);
    raster.SetSize(50, 3001, false); // 150,050 pixels: four ranges of workers
    raster.LockPane(rpRGB);
    // The colour's lowest byte is red: 0x00336699 reads back as blue 0x33, green 0x66, red 0x99.
    for (int32_t y = 0; y < 3001; ++y)
        for (int32_t x = 0; x < 50; ++x)
            ASSERT_EQ(Testing::PixelAt(raster, rpRGB, x, y), (Testing::TBgr{0x33, 0x66, 0x99}));
    Testing::FillDistinct(raster, rpRGB, 5);

    // The old picture is centred, halves rounded down: (52 - 50) / 2 = 1 and (3100 - 3001) / 2 =
    // 49, leaving 50 new rows below it. The new border takes the default colour.
    raster.SetSize(52, 3100, true); // grows: offset 1 column, 49 rows
    for (int32_t y = 0; y < 3100; ++y)
        for (int32_t x = 0; x < 52; ++x) {
            const bool kept = x >= 1 && x < 51 && y >= 49 && y < 49 + 3001;
            ASSERT_EQ(Testing::PixelAt(raster, rpRGB, x, y),
                      kept ? Testing::Distinct(x - 1, y - 49, 5) : (Testing::TBgr{0x33, 0x66, 0x99}))
                << x << "," << y;
        }
}

TEST(RasterThreads, CompositionOfATallPictureOnWorkers) {
    TRaster raster;
    raster.SetThreadCount(3);
    raster.SetSize(64, 2048, false); // 131,072 pixels: three ranges of workers
    raster.LockPane(rpRGB);
    raster.InitPane(rpAlpha);
    raster.InitPane(rpBetha);
    // Different seeds for the three panes, so that mixing up two of them would change the result.
    Testing::FillDistinct(raster, rpRGB, 1);
    Testing::FillDistinct(raster, rpAlpha, 2);
    Testing::FillDistinct(raster, rpBetha, 3);
    ASSERT_EQ(raster.ReprestationPane(), rpAlphaBetha);
    for (int32_t y = 0; y < 2048; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const auto rgb = Testing::Distinct(x, y, 1), a = Testing::Distinct(x, y, 2), b = Testing::Distinct(x, y, 3);
            // The weight is the truncated mean of the alpha pixel's channels. At 0 the betha pixel
            // shows, at 255 the RGB one; at 100, betha 10 and RGB 200 give (10 * 155 + 100 * 200)
            // / 255 = 84.
            const unsigned g = (unsigned{a.B} + a.G + a.R) / 3;
            auto mix = [g](unsigned back, unsigned c) {
                return static_cast<uint8_t>((back * (255 - g) + g * c) / 255);
            };
            ASSERT_EQ(Testing::PixelAt(raster, rpAlphaBetha, x, y),
                      (Testing::TBgr{mix(b.B, rgb.B), mix(b.G, rgb.G), mix(b.R, rgb.R)}));
        }
}
