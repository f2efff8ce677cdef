/*
 * Pins down how a raster keeps its picture: a set of optional panes of one size, each laid out as
 * a 24-bit BMP image with its header. The tests go from sizing and pane creation through colours,
 * resizing, copying and composition to the splitting of rows into ranges. Sizing an empty raster
 * creates no pane, so LockPane or InitPane comes before painting, which is the order Paint
 * follows. Expected pixels come from the fixtures' Distinct function, which takes a position and a
 * seed, so that a misplaced pixel can be told from the right one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "RasterFixtures.h"
#include "foundation/core/Exception.h"
#include "foundation/smp/SMPThread.h"
#include "raster/Raster.h"
#include "ExpectThrow.h"

using namespace Varno::Common::Raster;
using Testing::PixelAt;
using Testing::SetPixel;
using Testing::TBgr;
using Testing::U16;
using Testing::U32;

// With no size there is no pane to lock, and PaneSize is the bare 54-byte header. The transparent
// colour has no pixel to be read from, so it falls back to the default colour.
TEST(Raster, NewRasterIsEmpty) {
    TRaster raster;
    EXPECT_FALSE(raster.HasImage());
    EXPECT_FALSE(raster.HasAlpha());
    EXPECT_EQ(raster.LockPane(rpRGB), nullptr);
    EXPECT_EQ(raster.GetTransparentColor(), 0);
    EXPECT_EQ(raster.PaneSize(), 54);
    EXPECT_EQ(raster.GetThreadCount(), Varno::Common::SMP::TSMPThread::RecommendedThreadCount());
    raster.SetDefaultColor(0x123456);
    EXPECT_EQ(raster.GetTransparentColor(), 0x123456);
}

TEST(Raster, PaneLayoutAndHeaderBytes) {
    struct Case {
        int32_t width, height, stride;
    };
    // The stride is three bytes a pixel rounded up to a multiple of 4: width 5 gives 15, stored as
    // 16, and width 29 gives 87, stored as 88.
    const Case cases[] = {{1, 2, 4}, {2, 2, 8}, {3, 2, 12}, {4, 2, 12}, {5, 2, 16}, {29, 29, 88}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TRaster raster;
        raster.SetSize(c.width, c.height, false);
        EXPECT_EQ(raster.GetPane(rpRGB), nullptr) << "sizing an empty raster creates no pane";
        EXPECT_EQ(raster.RowStride(), c.stride);
        const int32_t size = c.stride * c.height + 54;
        EXPECT_EQ(raster.PaneSize(), size);
        const uint8_t* pane = raster.LockPane(rpRGB)->Bytes();
        ASSERT_NE(pane, nullptr);

        EXPECT_EQ(pane[0], 'B');
        EXPECT_EQ(pane[1], 'M');
        EXPECT_EQ(U32(pane, 2), static_cast<uint32_t>(size));
        EXPECT_EQ(U32(pane, 6), 0u);
        EXPECT_EQ(U32(pane, 10), 54u);
        EXPECT_EQ(U32(pane, 14), 40u);
        EXPECT_EQ(U32(pane, 18), static_cast<uint32_t>(c.width));
        // The height is stored positive, which in a BMP means that the bottom row comes first; the
        // PaneRow checks below depend on that order.
        EXPECT_EQ(U32(pane, 22), static_cast<uint32_t>(c.height));
        EXPECT_EQ(U16(pane, 26), 1);
        EXPECT_EQ(U16(pane, 28), 24);
        EXPECT_EQ(U32(pane, 30), 0u);
        EXPECT_EQ(U32(pane, 34), static_cast<uint32_t>(size - 54));
        for (size_t offset = 38; offset < 54; offset += 4) EXPECT_EQ(U32(pane, offset), 0u) << offset;
        for (int32_t i = 54; i < size; ++i) ASSERT_EQ(pane[i], 0) << "pixel byte " << i;

        // Row 0 is the top picture row, stored last.
        EXPECT_EQ(raster.PaneRow(rpRGB, 0), pane + 54 + c.stride * (c.height - 1));
        EXPECT_EQ(raster.PaneRow(rpRGB, c.height - 1), pane + 54);
    }
}

TEST(Raster, APaneForOverwriteHasTheHeaderAndZeroPaddingOfANewPane) {
    // Its pixels are left as the allocator gives them: dirty memory first.
    for (int32_t width : {1, 2, 3, 4, 5, 29}) {
        SCOPED_TRACE(width);
        TRaster made, overwritten;
        made.SetSize(width, 3, false);
        overwritten.SetSize(width, 3, false);
        const auto size = static_cast<size_t>(made.PaneSize());
        // The block has the size of a pane and is freed right before InitPaneForOverwrite, so the
        // allocator may hand the same 0xA5 bytes back. Padding that was not cleared would then
        // show up as non-zero.
        void* dirty = std::malloc(size);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xA5, size);
        std::free(dirty);
        const uint8_t* pane = overwritten.InitPaneForOverwrite(rpRGB)->Bytes();
        EXPECT_EQ(overwritten.GetPane(rpRGB)->Bytes(), pane);
        // Just the header is compared, since the pixels of this pane are unspecified until the
        // caller writes them.
        EXPECT_EQ(0, std::memcmp(pane, made.LockPane(rpRGB)->Bytes(), 54)) << "header";
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t p = 3 * width; p < overwritten.RowStride(); ++p)
                EXPECT_EQ(overwritten.PaneRow(rpRGB, y)[p], 0) << "padding of row " << y;
    }
}

TEST(Raster, NewPanesAreFilledWithTheResolvedDefaultColourAndZeroPadding) {
    struct Case {
        TColor color;
        TBgr expected;
    };
    // A TColor holds blue, green and red from the high byte down, and a pane stores them in that
    // order: 0x30201A becomes the bytes 30 20 1A. The values with the top bit set are system
    // colour indexes and are resolved before the fill.
    const Case cases[] = {
        {0x0000FF, {0x00, 0x00, 0xFF}}, // red
        {0x30201A, {0x30, 0x20, 0x1A}},
        {static_cast<TColor>(0x80000005), {0xFF, 0xFF, 0xFF}}, // COLOR_WINDOW
        {static_cast<TColor>(0x8000000D), {0xD7, 0x78, 0x00}}, // COLOR_HIGHLIGHT 0,120,215
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        TRaster raster;
        raster.SetDefaultColor(c.color);
        raster.SetSize(3, 2, false);
        const uint8_t* pane = raster.LockPane(rpRGB)->Bytes();
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(raster, rpRGB, x, y), c.expected);
            for (int32_t p = 9; p < 12; ++p) EXPECT_EQ(raster.PaneRow(rpRGB, y)[p], 0) << "padding";
        }
        EXPECT_EQ(U32(pane, 18), 3u); // the header is written after the fill
    }
}

// The default marker 0x1FFFFFFF lacks the top bit of a system colour, so it passes through
// unchanged. Index 0x18 gives red 255, green 255 and blue 225, which reads 0xE1FFFF; an unknown
// index gives black.
TEST(Raster, ResolveColorReplacesOnlySystemColours) {
    EXPECT_EQ(TRaster::ResolveColor(0x00123456), 0x00123456);
    EXPECT_EQ(TRaster::ResolveColor(0x1FFFFFFF), 0x1FFFFFFF);
    EXPECT_EQ(TRaster::ResolveColor(static_cast<TColor>(0x80000008)), 0);        // COLOR_WINDOWTEXT
    EXPECT_EQ(TRaster::ResolveColor(static_cast<TColor>(0x80000018)), 0xE1FFFF); // COLOR_INFOBK 255,255,225
    EXPECT_EQ(TRaster::ResolveColor(static_cast<TColor>(0x8000001E)), 0xF0F0F0); // COLOR_MENUBAR
    EXPECT_EQ(TRaster::ResolveColor(static_cast<TColor>(0x80000100)), 0);        // unknown index
}

namespace {

// A raster of the given size whose colour pane (and, if asked, opacity pane) hold distinct pixels.
void Paint(TRaster& raster, int32_t w, int32_t h, bool withAlpha = false) {
    raster.SetSize(w, h, false);
    // Sizing alone makes no pane, so the colour pane has to be created before the fill.
    raster.LockPane(rpRGB);
    Testing::FillDistinct(raster, rpRGB, 1);
    if (withAlpha) {
        raster.InitPane(rpAlpha);
        Testing::FillDistinct(raster, rpAlpha, 2);
    }
}

} // namespace

// Growing with centring shifts the old picture by half the extra size, rounded down: from 2 to 5
// the offset is (5 - 2) / 2 = 1. Each axis is handled on its own, and an axis that shrinks has
// offset 0, so the right or bottom part is cut off even when centred.
TEST(Raster, SetSizeKeepsPixelsAtTheCornerOrInTheMiddle) {
    struct Case {
        int32_t fromW, fromH, toW, toH;
        bool center;
        int32_t offsetX, offsetY;
    };
    const Case cases[] = {
        {2, 2, 4, 4, false, 0, 0}, {2, 2, 4, 4, true, 1, 1}, {4, 4, 2, 2, true, 0, 0}, {4, 4, 2, 2, false, 0, 0},
        {2, 2, 5, 5, true, 1, 1},  {2, 3, 6, 2, true, 2, 0}, {3, 1, 3, 4, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromW << "x" << c.fromH << " -> " << c.toW << "x" << c.toH
                                        << (c.center ? " centred" : ""));
        TRaster raster;
        raster.SetDefaultColor(0x00654321);
        Paint(raster, c.fromW, c.fromH, true);
        raster.SetSize(c.toW, c.toH, c.center);
        ASSERT_EQ(raster.GetWidth(), c.toW);
        ASSERT_EQ(raster.GetHeight(), c.toH);
        ASSERT_NE(raster.GetPane(rpAlpha), nullptr) << "derived panes are resized too";
        // The header has to carry the new size, not the one copied from the old pane.
        EXPECT_EQ(Testing::U32(raster.GetPane(rpRGB), 2), static_cast<uint32_t>(raster.PaneSize()));
        for (int32_t y = 0; y < c.toH; ++y) {
            for (int32_t x = 0; x < c.toW; ++x) {
                // Maps a new position back to the old picture. For 2x3 to 6x2 centred the offset
                // is 2,0: new pixel 3,1 was old 1,1, while new pixel 4,1 maps to old x 2, which is
                // past the old width, and shows the default colour.
                const int32_t oldX = x - c.offsetX, oldY = y - c.offsetY;
                const bool kept =
                    oldX >= 0 && oldY >= 0 && oldX < std::min(c.fromW, c.toW) && oldY < std::min(c.fromH, c.toH);
                EXPECT_EQ(PixelAt(raster, rpRGB, x, y),
                          (kept ? Testing::Distinct(oldX, oldY, 1) : TBgr{0x65, 0x43, 0x21}))
                    << x << "," << y;
                if (kept) {
                    EXPECT_EQ(PixelAt(raster, rpAlpha, x, y), Testing::Distinct(oldX, oldY, 2));
                }
            }
            for (int32_t p = 3 * c.toW; p < raster.RowStride(); ++p) EXPECT_EQ(raster.PaneRow(rpRGB, y)[p], 0);
        }
    }
}

TEST(Raster, SetSizeToTheSameSizeOrToZero) {
    TRaster raster;
    Paint(raster, 3, 3, true);
    const PBitmapData pane = raster.GetPane(rpRGB);
    // The same pane pointer shows that nothing was reallocated, so pointers held by a caller stay
    // valid when the size does not change.
    raster.SetSize(3, 3, true);
    EXPECT_EQ(raster.GetPane(rpRGB), pane);
    EXPECT_EQ(PixelAt(raster, rpRGB, 2, 2), Testing::Distinct(2, 2, 1));

    raster.SetWidth(3); // the current value: nothing happens
    EXPECT_EQ(raster.GetPane(rpRGB), pane);
    raster.SetHeight(4);
    EXPECT_EQ(raster.GetHeight(), 4);
    EXPECT_EQ(PixelAt(raster, rpRGB, 2, 2), Testing::Distinct(2, 2, 1));

    // One zero side is enough to drop the panes, yet the other side is still stored.
    raster.SetSize(0, 5, false);
    for (int32_t slot = 0; slot < kPaneCount; ++slot)
        EXPECT_EQ(raster.GetPane(static_cast<TRasterPane>(slot)), nullptr);
    EXPECT_FALSE(raster.HasImage());
    EXPECT_EQ(raster.GetHeight(), 5);
    EXPECT_EQ(raster.LockPane(rpRGB), nullptr);
}

TEST(Raster, SetSizeRefusesNegativeAndTooLargeSizesAndChangesNothing) {
    TRaster raster;
    Paint(raster, 2, 2);
    const PBitmapData pane = raster.GetPane(rpRGB);
    // The pane size must fit a signed 32-bit integer. A side of 26755 needs a stride of 80268 and
    // 2,147,570,394 bytes, just over the limit of 2,147,483,647, while 26754 needs 2,147,383,110
    // and fits. With 1 << 30 the stride or its product with the height passes 32 bits, so a
    // wrapped result must not be what is checked.
    const int32_t sizes[][2] = {{-1, 2}, {2, -1}, {26755, 26755}, {1 << 30, 2}, {2, 1 << 30}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
        EXPECT_THROW(raster.SetSize(s[0], s[1], false), Varno::Common::EArgumentError);
        EXPECT_EQ(raster.GetWidth(), 2);
        EXPECT_EQ(raster.GetHeight(), 2);
        EXPECT_EQ(raster.GetPane(rpRGB), pane);
    }
    // The largest square side whose pane fits: sized without a pane, so nothing is allocated.
    TRaster large;
    large.SetSize(26754, 26754, false);
    EXPECT_EQ(large.PaneSize(), 80264 * 26754 + 54); // stride 3 x 26754 + 2
    ASSERT_TRUE(TesseraTest::Throws<Varno::Common::EArgumentError>(
        [&] { raster.SetSize(30000, 30000, false); },
        [](const Varno::Common::EArgumentError& e) {
            EXPECT_NE(std::string(e.what()).find("30000 x 30000"), std::string::npos) << e.what();
        }));
}

// Without an assignment the answer is the bottom-left pixel with blue in the high byte: B 30, G
// 20, R 10 gives 0x1E140A. Assigning 0 chooses black and is not the same as no assignment;
// clDefaultMarker is what removes one.
TEST(Raster, TransparentColorReadsTheAssignmentOrTheBottomLeftPixel) {
    TRaster raster;
    raster.SetSize(2, 2, false);
    raster.LockPane(rpRGB);
    SetPixel(raster, rpRGB, 0, 1, TBgr{30, 20, 10}); // bottom-left: R 10, G 20, B 30
    EXPECT_EQ(raster.GetTransparentColor(), 0x001E140A);

    raster.SetTransparentColor(static_cast<TColor>(0x80000005)); // stored unresolved
    EXPECT_EQ(raster.GetTransparentColor(), static_cast<TColor>(0x80000005));
    raster.SetTransparentColor(0);
    EXPECT_EQ(raster.GetTransparentColor(), 0);
    raster.SetTransparentColor(clDefaultMarker);
    EXPECT_FALSE(raster.GetTransparentColorAssigned());
    EXPECT_EQ(raster.GetTransparentColor(), 0x001E140A);

    // A sized raster without a pane: reading creates the colour pane (black).
    TRaster unpainted;
    unpainted.SetSize(4, 4, false);
    EXPECT_EQ(unpainted.GetTransparentColor(), 0);
    EXPECT_NE(unpainted.GetPane(rpRGB), nullptr);
}

TEST(Raster, AssignCopiesSizePanesAndTransparencyButNotDefaultColorOrThreadCount) {
    TRaster source;
    source.SetDefaultColor(0x00FFFFFF);
    Paint(source, 5, 3, true);
    source.SetTransparentColor(0x00ABCDEF);
    source.SetThreadCount(7);

    TRaster target;
    target.SetThreadCount(3);
    target.SetDefaultColor(0x00111111);
    Paint(target, 2, 2);
    target.InitPane(rpBetha); // a pane the source does not have
    target.Assign(source);

    EXPECT_EQ(target.GetWidth(), 5);
    EXPECT_EQ(target.GetHeight(), 3);
    // Assign resets the default colour to 0: neither the source's white nor the target's own value
    // survives. The thread count, in contrast, stays the target's.
    EXPECT_EQ(target.GetDefaultColor(), 0);
    EXPECT_EQ(target.GetThreadCount(), 3);
    EXPECT_EQ(target.GetTransparentColor(), 0x00ABCDEF);
    for (int32_t slot = 0; slot < kPaneCount; ++slot) {
        const auto pane = static_cast<TRasterPane>(slot);
        // The target ends with exactly the source's set of panes, so its former rpBetha pane has
        // to be gone.
        ASSERT_EQ(target.GetPane(pane) != nullptr, source.GetPane(pane) != nullptr) << slot;
        if (source.GetPane(pane) == nullptr) continue;
        // Separate memory with equal bytes: painting on one raster later must not alter the other.
        EXPECT_NE(target.GetPane(pane), source.GetPane(pane));
        EXPECT_EQ(0, std::memcmp(target.GetPane(pane), source.GetPane(pane), static_cast<size_t>(source.PaneSize())));
    }

    TRaster other;
    source.AssignTo(other);
    EXPECT_EQ(other.GetWidth(), 5);
    EXPECT_TRUE(other.HasAlpha());
    EXPECT_EQ(0, std::memcmp(other.GetPane(rpRGB), source.GetPane(rpRGB), static_cast<size_t>(source.PaneSize())));

    TRaster empty;
    other.Assign(empty);
    EXPECT_FALSE(other.HasImage());
    EXPECT_EQ(other.GetPane(rpRGB), nullptr);
}

// The weight g is the mean of the three opacity bytes, and a composed byte is (background * (255 -
// g) + g * colour) / 255, rounded down. For the first pixel g is 20: blue is (0 * 235 + 20 * 200)
// / 255 = 15, green (255 * 235 + 20 * 100) / 255 = 242 and red 121.
TEST(Raster, RepresentationPaneComposesColourOverBackgroundByOpacity) {
    TRaster raster;
    raster.SetDefaultColor(0x00000000);
    raster.SetSize(4, 2, false);
    EXPECT_EQ(raster.ReprestationPane(), rpRGB); // no opacity pane: the colour pane

    raster.InitPane(rpAlpha);
    raster.InitPane(rpBetha);
    struct Pixel {
        TBgr rgb, alpha, betha;
    };
    const Pixel pixels[4] = {
        {{200, 100, 50}, {10, 20, 30}, {0, 255, 128}},   // g = 20
        {{255, 255, 255}, {255, 255, 255}, {1, 2, 3}},   // opaque: the colour
        {{255, 255, 255}, {0, 0, 0}, {9, 8, 7}},         // transparent: the background
        {{17, 34, 51}, {100, 101, 103}, {240, 120, 60}}, // g = 101
    };
    for (int32_t x = 0; x < 4; ++x)
        for (int32_t y = 0; y < 2; ++y) {
            SetPixel(raster, rpRGB, x, y, pixels[x].rgb);
            SetPixel(raster, rpAlpha, x, y, pixels[x].alpha);
            SetPixel(raster, rpBetha, x, y, pixels[x].betha);
        }
    EXPECT_EQ(raster.ReprestationPane(), rpAlphaBetha);
    for (int32_t x = 0; x < 4; ++x) {
        const Pixel& p = pixels[x];
        const unsigned g = (unsigned{p.alpha.B} + p.alpha.G + p.alpha.R) / 3;
        auto mix = [g](unsigned b, unsigned c) { return static_cast<uint8_t>((b * (255 - g) + g * c) / 255); };
        const TBgr expected{mix(p.betha.B, p.rgb.B), mix(p.betha.G, p.rgb.G), mix(p.betha.R, p.rgb.R)};
        EXPECT_EQ(PixelAt(raster, rpAlphaBetha, x, 0), expected) << x;
        EXPECT_EQ(PixelAt(raster, rpAlphaBetha, x, 1), expected) << x;
    }
    // Fixed numbers beside the computed ones catch a mistake shared by the formula above and the
    // raster.
    EXPECT_EQ(PixelAt(raster, rpAlphaBetha, 0, 0), (TBgr{15, 242, 121}));
    EXPECT_EQ(PixelAt(raster, rpAlphaBetha, 1, 0), (TBgr{255, 255, 255}));
    EXPECT_EQ(PixelAt(raster, rpAlphaBetha, 2, 0), (TBgr{9, 8, 7}));

    // An existing composed pane is returned unchanged, not recomputed.
    SetPixel(raster, rpRGB, 0, 0, TBgr{0, 0, 0});
    EXPECT_EQ(raster.ReprestationPane(), rpAlphaBetha);
    EXPECT_EQ(PixelAt(raster, rpAlphaBetha, 0, 0), (TBgr{15, 242, 121}));
}

TEST(Raster, RepresentationPaneMakesABlackBackgroundWhenThereIsNone) {
    TRaster raster;
    raster.SetSize(2, 1, false);
    raster.LockPane(rpRGB);
    raster.InitPane(rpAlpha);
    SetPixel(raster, rpRGB, 0, 0, TBgr{90, 90, 90});
    SetPixel(raster, rpAlpha, 0, 0, TBgr{85, 85, 85}); // a third opaque
    EXPECT_EQ(raster.ReprestationPane(), rpAlphaBetha);
    // The missing background pane is created as a side effect of composing. Over its black,
    // opacity 85 of 255 leaves 90 * 85 / 255 = 30.
    ASSERT_NE(raster.GetPane(rpBetha), nullptr);
    EXPECT_EQ(PixelAt(raster, rpBetha, 0, 0), (TBgr{0, 0, 0}));
    EXPECT_EQ(PixelAt(raster, rpAlphaBetha, 0, 0), (TBgr{30, 30, 30}));
}

TEST(Raster, ForRowRangesUpTo1024RowsIsOneRangeOnTheCallingThread) {
    TRaster raster;
    // Four threads are allowed, so a single range comes from the row count and not from a lack of
    // threads.
    raster.SetThreadCount(4);
    int marker = 0;
    for (int32_t count : {1, 2, 1024}) {
        std::vector<TRowRange> seen;
        const auto caller = std::this_thread::get_id();
        bool onCaller = true;
        raster.ForRowRanges(
            [&](void* data) {
                // The callback appends without a lock, which works because it runs on the calling
                // thread. LastRow is inclusive, so 1024 rows end at 1023.
                seen.push_back(*static_cast<TRowRange*>(data));
                onCaller = onCaller && std::this_thread::get_id() == caller;
            },
            &marker, count);
        ASSERT_EQ(seen.size(), 1u) << count;
        EXPECT_EQ(seen[0].FirstRow, 0);
        EXPECT_EQ(seen[0].LastRow, count - 1);
        EXPECT_EQ(seen[0].Context, &marker);
        EXPECT_TRUE(onCaller);
    }
    int calls = 0;
    // No rows means no call at all, not one call with an empty range.
    raster.ForRowRanges([&](void*) { ++calls; }, nullptr, 0);
    raster.ForRowRanges([&](void*) { ++calls; }, nullptr, -5);
    EXPECT_EQ(calls, 0);
}
