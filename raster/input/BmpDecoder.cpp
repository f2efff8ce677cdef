/*
 * Decodes a BMP picture from the stream's current position into FPicture, three samples per pixel
 * and no alpha. The headers, channel masks and colour table are read in stream order and gathered
 * into a TDibFormat, which drives the conversion of each row. Uncompressed rows are read and
 * converted one at a time; RLE data is first expanded to one palette index per pixel and then
 * converted as 8-bit rows. When pixel data ends early, what was read is converted before the
 * exception is raised.
 */
#include "raster/input/BmpDecoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/core/Raise.h"
#include "raster/input/DibRows.h"
#include "raster/decoding/PictureLimits.h"

namespace Varno::Common::Raster {

namespace {

// Values of the info header's compression field; any other value is refused.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitFields = 3;
constexpr uint32_t kBiAlphaBitFields = 6;
// The largest info header we know (BITMAPV5HEADER); longer ones are skipped past.
constexpr uint32_t kMaxKnownHeader = 124;
constexpr uint32_t kMaxHeader = 4096;

// One form for the 12-byte header and the longer ones; fields a short header lacks keep these
// defaults. The sizes are 64-bit so that negating a height of -2^31 cannot overflow.
struct THeader {
    int64_t Width = 0;
    int64_t Height = 0; // as stored: negative for top-down rows
    int32_t BitCount = 0;
    uint32_t Compression = kBiRgb;
    uint32_t ImageSize = 0;
    uint32_t ColorsUsed = 0;
    bool Core = false;
};

[[noreturn]] void Refuse(const std::string& why) { Raise(EInvalidGraphic("Invalid BMP file: " + why)); }

// Decodes RLE8 or RLE4 data into one palette index per pixel (rows bottom-up
// as stored); returns false when the data ends before its end-of-bitmap mark.
bool DecodeRle(const std::vector<uint8_t>& data, bool rle4, int32_t width, int32_t height,
               std::vector<uint8_t>& indices) {
    size_t at = 0;
    int64_t x = 0;
    int64_t y = 0;
    // x does not wrap at the right edge: pixels beyond it are dropped until an end of line or the
    // end of the data. The bounds check also covers deltas that lead outside the picture.
    auto put = [&](uint8_t index) {
        if (x < width && y < height)
            indices[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = index;
        ++x;
    };
    while (at + 2 <= data.size()) {
        const uint8_t count = data[at];
        const uint8_t value = data[at + 1];
        at += 2;
        if (count > 0) {
            // RLE4 alternates the two halves of value, high one first: count 5 with value 0x12
            // gives 1, 2, 1, 2, 1.
            for (uint32_t i = 0; i < count; ++i)
                put(rle4 ? static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 15) : value);
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return true;
        // The pixels jumped over are not written and keep the index the caller filled in.
        case 2: // delta
            if (at + 2 > data.size()) return false;
            x += data[at];
            y += data[at + 1];
            at += 2;
            break;
        default: { // absolute run, padded to 16 bits
            // Here value is 3 to 255. For RLE4, 5 pixels take 3 bytes and at moves on by 4. The
            // padding byte may be absent at the end of the data, as only the bytes themselves are
            // checked; the loop then stops.
            const size_t bytes = rle4 ? (value + 1u) / 2 : value;
            if (at + bytes > data.size()) return false;
            for (uint32_t i = 0; i < value; ++i) {
                const uint8_t byte = data[at + (rle4 ? i / 2 : i)];
                put(rle4 ? static_cast<uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 15) : byte);
            }
            at += (bytes + 1) & ~size_t{1};
            break;
        }
        }
        // Closing the last row completes the picture even without an end-of-bitmap mark; whatever
        // follows is ignored.
        if (y >= height) return true;
    }
    return false;
}

} // namespace

void TBmpDecoder::LoadFromStream(Streams::TStream& stream) {
    FPicture.Clear();
    // The pixel offset counts from the file header, so a picture may begin anywhere in the stream.
    const int64_t start = stream.GetPosition();
    uint8_t file[14];
    ReadExactly(stream, file, sizeof file, "Invalid BMP file: the file header");
    if (file[0] != 'B' || file[1] != 'M') Refuse("the signature is not \"BM\".");
    const uint32_t pixelOffset = Bytes::LoadLittle<uint32_t>(file + 10);

    uint8_t info[kMaxKnownHeader]{};
    ReadExactly(stream, info, 4, "Invalid BMP file: the info header");
    const uint32_t headerSize = Bytes::LoadLittle<uint32_t>(info);
    if (headerSize != 12 && (headerSize < 16 || headerSize > kMaxHeader))
        Refuse("an info header of " + std::to_string(headerSize) + " bytes.");
    // The size field stays at the front of info, so the offsets used below are those within the
    // header itself. For a header of 200 bytes, 124 are kept and 76 skipped.
    const uint32_t known = std::min(headerSize, kMaxKnownHeader);
    ReadExactly(stream, info + 4, known - 4, "Invalid BMP file: the info header");
    if (headerSize > known) stream.Seek(headerSize - known, Streams::TSeekOrigin::soCurrent);

    THeader header;
    if (headerSize == 12) {
        header.Core = true;
        header.Width = Bytes::LoadLittle<uint16_t>(info + 4);
        header.Height = Bytes::LoadLittle<uint16_t>(info + 6);
        header.BitCount = Bytes::LoadLittle<uint16_t>(info + 10);
    } else {
        // The cast to int32_t brings back the sign before widening: a stored height of 0xFFFFFFFE
        // becomes -2, two rows stored top-down.
        header.Width = static_cast<int32_t>(Bytes::LoadLittle<uint32_t>(info + 4));
        header.Height = static_cast<int32_t>(Bytes::LoadLittle<uint32_t>(info + 8));
        header.BitCount = Bytes::LoadLittle<uint16_t>(info + 14);
        if (headerSize >= 20) header.Compression = Bytes::LoadLittle<uint32_t>(info + 16);
        if (headerSize >= 24) header.ImageSize = Bytes::LoadLittle<uint32_t>(info + 20);
        if (headerSize >= 36) header.ColorsUsed = Bytes::LoadLittle<uint32_t>(info + 32);
    }
    if (!IsDibBitCount(header.BitCount)) Refuse(std::to_string(header.BitCount) + " bits per pixel.");
    const bool rle = header.Compression == kBiRle8 || header.Compression == kBiRle4;
    const bool bitFields = header.Compression == kBiBitFields || header.Compression == kBiAlphaBitFields;
    if (!(header.Compression == kBiRgb || (header.Compression == kBiRle8 && header.BitCount == 8) ||
          (header.Compression == kBiRle4 && header.BitCount == 4) ||
          (bitFields && (header.BitCount == 16 || header.BitCount == 32))))
        Refuse("compression " + std::to_string(header.Compression) + " with " + std::to_string(header.BitCount) +
               " bits per pixel is not supported.");
    const bool topDown = header.Height < 0;
    // The RLE branch below places its rows bottom-up without looking at topDown.
    if (topDown && rle) Refuse("compressed rows cannot be stored top-down.");

    TDibFormat format;
    format.BitCount = header.BitCount;
    format.SetDefaultMasks();
    if (bitFields) {
        // Version 2 headers and later hold the masks; a 40-byte header is followed by them.
        uint8_t masks[12];
        if (headerSize >= 52)
            std::memcpy(masks, info + 40, sizeof masks);
        else
            ReadExactly(stream, masks, sizeof masks, "Invalid BMP file: the channel masks");
        // Steps over the fourth mask, for alpha, which is not used. This matters when pixelOffset
        // is 0 and the pixels are read from where the stream stands.
        if (headerSize < 56 && header.Compression == kBiAlphaBitFields) stream.Seek(4, Streams::TSeekOrigin::soCurrent);
        format.RedMask = Bytes::LoadLittle<uint32_t>(masks);
        format.GreenMask = Bytes::LoadLittle<uint32_t>(masks + 4);
        format.BlueMask = Bytes::LoadLittle<uint32_t>(masks + 8);
    }
    if (header.BitCount <= 8) {
        // A count of 0 means a full table: 16 entries for 4 bits, which is 64 bytes, or 48 with
        // the 3-byte entries of the 12-byte header.
        const uint32_t entries = header.ColorsUsed != 0 ? header.ColorsUsed : 1u << header.BitCount;
        format.PaletteSize = static_cast<int32_t>(std::min<uint32_t>(entries, 256));
        const size_t entrySize = header.Core ? 3 : 4;
        std::vector<uint8_t> table(static_cast<size_t>(format.PaletteSize) * entrySize);
        ReadExactly(stream, table.data(), static_cast<int64_t>(table.size()), "Invalid BMP file: the colour table");
        for (size_t i = 0; i < static_cast<size_t>(format.PaletteSize); ++i)
            format.Palette[i] = {table[i * entrySize], table[i * entrySize + 1], table[i * entrySize + 2]};
    }
    if (pixelOffset != 0) {
        if (pixelOffset < sizeof file + headerSize)
            Refuse("the pixel data offset " + std::to_string(pixelOffset) + " lies in the headers.");
        stream.Seek(start + pixelOffset, Streams::TSeekOrigin::soBeginning);
    }

    const int64_t width = header.Width;
    const int64_t height = topDown ? -header.Height : header.Height;
    const int64_t rowSize = DibRowSize(width, header.BitCount);
    if (!rle) {
        FPicture.Allocate("BMP", width, height, 3, TAlphaKind::akNone, rowSize);
        std::vector<uint8_t> row(static_cast<size_t>(rowSize));
        for (int32_t stored = 0; stored < FPicture.GetHeight(); ++stored) {
            const int64_t read = ReadUpTo(stream, row.data(), rowSize);
            if (read > 0) {
                // A partly read row is completed with zeros and still converted, so the picture
                // holds it when the exception below is raised. Clearing also removes what the
                // previous row left in the buffer.
                std::fill(row.begin() + read, row.end(), uint8_t{0});
                ConvertDibRow(format, row.data(), FPicture.GetWidth(),
                              FPicture.SampleRow(topDown ? stored : FPicture.GetHeight() - 1 - stored));
            }
            if (read < rowSize)
                Raise(EInvalidGraphic("Invalid BMP file: the pixel data ends early: row " + std::to_string(stored + 1) +
                                      " of " + std::to_string(FPicture.GetHeight()) + " is incomplete."));
        }
        return;
    }
    // The compressed data: as long as the header says, else the rest of the stream.
    const int64_t rest = std::max<int64_t>(0, stream.GetSize() - stream.GetPosition());
    const int64_t dataSize = header.ImageSize != 0 ? std::min<int64_t>(header.ImageSize, rest) : rest;
    // The last argument is the sum of the two buffers below: one index byte per pixel and the
    // compressed data. With dataSize capped by rest, an overstated ImageSize does not enlarge it.
    FPicture.Allocate("BMP", width, height, 3, TAlphaKind::akNone, width * height + dataSize);
    std::vector<uint8_t> data(static_cast<size_t>(dataSize));
    data.resize(static_cast<size_t>(ReadUpTo(stream, data.data(), dataSize)));
    // Starts as zeros, so pixels the data skips or never reaches get palette entry 0.
    std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
    const bool complete =
        DecodeRle(data, header.Compression == kBiRle4, FPicture.GetWidth(), FPicture.GetHeight(), indices);
    // The indices now take a whole byte each, for RLE4 too, so the rows are converted as 8-bit
    // ones with the palette unchanged.
    TDibFormat byIndex = format;
    byIndex.BitCount = 8;
    for (int32_t stored = 0; stored < FPicture.GetHeight(); ++stored)
        ConvertDibRow(byIndex, indices.data() + static_cast<size_t>(stored) * static_cast<size_t>(width),
                      FPicture.GetWidth(), FPicture.SampleRow(FPicture.GetHeight() - 1 - stored));
    if (!complete)
        Raise(EInvalidGraphic("Invalid BMP file: the compressed pixel data ends before its end-of-bitmap mark."));
}

} // namespace Varno::Common::Raster
