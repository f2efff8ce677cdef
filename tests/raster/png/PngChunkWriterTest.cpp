// The IDAT writer fed with chosen piece sizes: pieces that end one byte
// before a chunk's end, at it and one byte after, pieces of one byte and of
// none. Every chunk but the last holds exactly 65,535 bytes, the chunks join
// up to the bytes put in, and the zlib stream they carry inflates again.

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

#include "tests/raster/PngChunks.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/png/PngChunkWriter.h"

using Varno::Common::Raster::Png::TIdatWriter;
using Varno::Common::Streams::TMemoryStream;

namespace {

// A zlib stream of exactly size bytes (at least 11) that stores random data
// in stored blocks; data receives what it inflates to.
std::vector<uint8_t> StoredZlibStream(size_t size, std::vector<uint8_t>& data) {
    constexpr size_t kBlock = 65535;
    const size_t blocks = (size - 6 + kBlock + 4) / (kBlock + 5); // 5 header bytes per block
    data.resize(size - 6 - 5 * blocks);
    std::mt19937 random(static_cast<uint32_t>(size));
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    std::vector<uint8_t> stream{0x78, 0x01};
    for (size_t b = 0, offset = 0; b < blocks; ++b) {
        const size_t length = std::min(kBlock, data.size() - offset);
        const auto len = static_cast<uint16_t>(length), nlen = static_cast<uint16_t>(~length);
        stream.insert(stream.end(),
                      {static_cast<uint8_t>(b + 1 == blocks), static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8),
                       static_cast<uint8_t>(nlen), static_cast<uint8_t>(nlen >> 8)});
        stream.insert(stream.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                      data.begin() + static_cast<std::ptrdiff_t>(offset + length));
        offset += length;
    }
    const uLong adler = adler32(adler32(0, Z_NULL, 0), data.data(), static_cast<uInt>(data.size()));
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<uint8_t>(adler >> shift));
    return stream;
}

} // namespace

TEST(PngChunkWriter, PiecesAroundTheChunkEndsJoinUpAndInflate) {
    const size_t limit = TIdatWriter::kChunkDataSize;
    std::vector<size_t> primes(50, 4093); // the cuts fall inside pieces
    const struct {
        const char* name;
        std::vector<size_t> pieces;
    } cases[] = {
        {"one byte short of the end, then 10", {limit - 1, 10}},
        {"exactly the end, then 10", {limit, 10}},
        {"one byte past the end, then 10", {limit + 1, 10}},
        {"one whole chunk", {limit}},
        {"a one-byte piece fills the chunk", {limit - 1, 1}},
        {"a one-byte piece fills it, one more follows", {limit - 1, 1, 1}},
        {"empty pieces at the end", {limit - 1, 0, 1, 0, 10}},
        {"small pieces around the end", {1, limit - 3, 1, 1, 1, 10}},
        {"one byte short of the second end", {2 * limit - 1, 10}},
        {"two whole chunks", {2 * limit}},
        {"three chunks less one byte, then 2", {3 * limit - 1, 2}},
        {"pieces of 4093 bytes", primes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t total = std::accumulate(c.pieces.begin(), c.pieces.end(), size_t{0});
        std::vector<uint8_t> data;
        const std::vector<uint8_t> zlib = StoredZlibStream(total, data);
        ASSERT_EQ(zlib.size(), total); // the fixture itself

        TMemoryStream stream;
        Varno::Common::Raster::Png::WriteSignatureAndHeader(stream, 1, 1, 2);
        {
            TIdatWriter writer(stream);
            size_t offset = 0;
            for (size_t piece : c.pieces) {
                writer.Put(zlib.data() + offset, piece);
                offset += piece;
            }
            writer.Finish();
        }
        const auto* bytes = static_cast<const uint8_t*>(stream.GetMemory());
        const auto chunks = Testing::SplitChunks(std::vector<uint8_t>(bytes, bytes + stream.GetSize()));

        const size_t idats = (total + limit - 1) / limit;
        if (chunks.size() != idats + 2) {
            ADD_FAILURE() << chunks.size() << " chunks, not IHDR, " << idats << " IDAT and IEND";
            continue;
        }
        EXPECT_EQ(chunks.front().Type, "IHDR");
        EXPECT_EQ(chunks.back().Type, "IEND");
        std::vector<uint8_t> joined;
        for (size_t i = 1; i <= idats; ++i) {
            EXPECT_EQ(chunks[i].Type, "IDAT");
            EXPECT_TRUE(chunks[i].CrcOk) << "IDAT " << i;
            EXPECT_EQ(chunks[i].Data.size(), i < idats ? limit : total - limit * (idats - 1)) << "IDAT " << i;
            joined.insert(joined.end(), chunks[i].Data.begin(), chunks[i].Data.end());
        }
        EXPECT_TRUE(joined == zlib) << "the chunks do not join up to the bytes put in";
        try {
            EXPECT_TRUE(Testing::InflateImageData(chunks) == data) << "inflated, the stream differs";
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}
