/*
 * Drives the stream that lets a raster pane be read and written like a memory stream of fixed
 * size. The first test locks a pane, writes around its last byte and then tries positions and
 * counts outside the range; the second gives the stream no pane at all. Position and pane content
 * are compared after the refused write, because a failed write must leave both as they were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/streams/MemoryStream.h"
#include "raster/BitmapDataStream.h"
#include "raster/Raster.h"
#include "ExpectThrow.h"

using namespace Varno::Common::Raster;
using Varno::Common::Streams::TSeekOrigin;

TEST(BitmapDataStream, WritesInsideThePaneAndRefusesToPassItsEnd) {
    TRaster raster;
    raster.SetSize(3, 2, false);
    PBitmapData pane = raster.LockPane(rpRGB);
    const int32_t size = raster.PaneSize();
    // Three pixels take 9 bytes, padded to 12; two rows and the 54-byte header make 78.
    ASSERT_EQ(size, 78);
    const std::vector<uint8_t> before(pane->Bytes(), pane->Bytes() + size);

    TBitmapDataStream stream(pane, size);
    EXPECT_EQ(stream.GetSize(), size);
    const uint8_t data[2] = {0xAB, 0xCD};

    // One byte is left here, so a write of two fails as a whole instead of being cut to one.
    stream.SetPosition(size - 1);
    ASSERT_TRUE(TesseraTest::Throws<Varno::Common::Exception>([&] { stream.Write(data, 2); }, "Out of image size."));
    EXPECT_EQ(std::vector<uint8_t>(pane->Bytes(), pane->Bytes() + size), before) << "nothing of that write is stored";
    EXPECT_EQ(stream.GetPosition(), size - 1);

    EXPECT_EQ(stream.Write(data, 1), 1);
    EXPECT_EQ(pane->Bytes()[size - 1], 0xAB);
    EXPECT_EQ(stream.GetPosition(), size);

    // Nothing written for a negative position or count, or an end at or below 0.
    stream.SetPosition(-1);
    EXPECT_EQ(stream.Write(data, 1), 0);
    stream.SetPosition(0);
    EXPECT_EQ(stream.Write(data, -1), 0);
    EXPECT_EQ(stream.Write(data, 0), 0);
    EXPECT_EQ(pane->Bytes()[0], 'B');

    // Reading and seeking are those of the memory stream.
    uint8_t header[2];
    stream.SetPosition(0);
    stream.ReadBuffer(header, 2);
    EXPECT_EQ(header[0], 'B');
    EXPECT_EQ(header[1], 'M');
    EXPECT_EQ(stream.Seek(0, TSeekOrigin::soEnd), size);
}

TEST(BitmapDataStream, NullPaneIsAnEmptyStream) {
    // The given size of 100 does not count without a pane.
    TBitmapDataStream stream(nullptr, 100);
    EXPECT_EQ(stream.GetSize(), 0);
    const uint8_t b = 1;
    EXPECT_THROW(stream.Write(&b, 1), Varno::Common::Exception);
    Varno::Common::Streams::TMemoryStream target;
    stream.SaveToStream(target);
    EXPECT_EQ(target.GetSize(), 0);
}
