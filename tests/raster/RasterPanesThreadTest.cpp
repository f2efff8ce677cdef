#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RasterFixtures.h"
#include "raster/Raster.h"

using namespace Varno::Common::Raster;

namespace {

// 67,500 pixels: enough for four ranges of workers.
constexpr int32_t kWidth = 45;

// Every derived pane and a flip of a picture taller than 1,024 rows.
std::vector<std::vector<uint8_t>> DerivedPanes(int32_t threads) {
    TRaster raster;
    raster.SetThreadCount(threads);
    raster.SetSize(kWidth, 1500, false);
    raster.LockPane(rpRGB);
    Testing::FillDistinct(raster, rpRGB, 9);
    raster.SetTransparentColor(0x000000FF);
    for (TRasterPane pane : {rpR, rpAlphaBetha, rpHLS}) raster.LockPane(pane);
    raster.FlipVertical();
    std::vector<std::vector<uint8_t>> panes;
    for (int32_t slot = 0; slot < kPaneCount; ++slot) {
        const uint8_t* p = raster.GetPane(static_cast<TRasterPane>(slot))->Bytes();
        panes.emplace_back(p, p + raster.PaneSize());
    }
    return panes;
}

} // namespace

TEST(RasterPaneThreads, WorkerRangesGiveTheSamePanesAsOneThread) {
    const auto single = DerivedPanes(1);
    const auto split = DerivedPanes(4);
    for (int32_t slot = 0; slot < kPaneCount; ++slot) EXPECT_EQ(split[slot], single[slot]) << slot;
    // The flip reached every row: the top row is the last one drawn.
    TRaster check;
    check.SetSize(kWidth, 1500, false);
    check.LockPane(rpRGB);
    Testing::FillDistinct(check, rpRGB, 9);
    const int32_t stride = TRaster::RowStride(kWidth);
    EXPECT_EQ(0, std::memcmp(single[rpRGB].data() + 54, check.GetPane(rpRGB)->Bytes() + 54 + (1500 - 1) * stride,
                             size_t(stride)));
}
