#include "raster/input/IconReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/DebugMessage.h"
#include "foundation/bytes/ByteOrder.h"
#include "foundation/core/Raise.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/Graphic.h"
#include "raster/input/DecodedPicture.h"
#include "raster/input/DibRows.h"
#include "raster/decoding/PictureLimits.h"

namespace Varno::Common::Raster {

namespace {

constexpr uint32_t kMaxEntries = 300;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

int32_t Side(uint8_t stored) noexcept { return stored == 0 ? 256 : stored; }

[[noreturn]] void Refuse(const std::string& why) { Raise(EInvalidGraphic("Invalid icon file: " + why)); }

// A picture of decoded rows, drawn like a platform bitmap (opaque).
class TRowsGraphic final : public IGraphic {
public:
    explicit TRowsGraphic(const TPictureSamples& rows) : FRows(rows) {}
    int32_t GetWidth() const override { return FRows.GetWidth(); }
    int32_t GetHeight() const override { return FRows.GetHeight(); }
    void Draw(TBitmap24& target, int32_t x, int32_t y) override { FRows.Draw(target, x, y); }

private:
    const TPictureSamples& FRows;
};

// Stored rows, taken in stored order as the rows from the top (upside down
// until the raster is flipped).
void ConvertRows(const TDibFormat& format, const uint8_t* rows, int64_t rowSize, TPictureSamples& picture) {
    for (int32_t y = 0; y < picture.GetHeight(); ++y)
        ConvertDibRow(format, rows + static_cast<size_t>(y) * static_cast<size_t>(rowSize), picture.GetWidth(),
                      picture.SampleRow(y));
}

void LoadBitmapEntry(TRaster& raster, const std::vector<uint8_t>& data) {
    const uint32_t headerSize = Bytes::LoadLittle<uint32_t>(data.data());
    if (headerSize < kInfoHeaderSize || headerSize > data.size())
        Refuse("the image data has an info header of " + std::to_string(headerSize) + " bytes.");
    const auto width = static_cast<int32_t>(Bytes::LoadLittle<uint32_t>(data.data() + 4));
    const auto doubleHeight = static_cast<int32_t>(Bytes::LoadLittle<uint32_t>(data.data() + 8));
    const int32_t bitCount = Bytes::LoadLittle<uint16_t>(data.data() + 14);
    const uint32_t compression = Bytes::LoadLittle<uint32_t>(data.data() + 16);
    const uint32_t colorsUsed = Bytes::LoadLittle<uint32_t>(data.data() + 32);
    if (!IsDibBitCount(bitCount) || compression != 0)
        Refuse("entries of " + std::to_string(bitCount) + " bits per pixel with compression " +
               std::to_string(compression) + " are not supported.");
    // The height counts the colour rows and the mask rows.
    const int32_t height = doubleHeight / 2;
    CheckPictureSize("Icon", width, height, 3, static_cast<int64_t>(data.size()));

    TDibFormat format;
    format.BitCount = bitCount;
    format.SetDefaultMasks();
    int64_t tableSize = 0;
    if (bitCount <= 8) {
        const uint32_t entries = colorsUsed != 0 ? colorsUsed : 1u << bitCount;
        tableSize = int64_t{entries} * 4;
        format.PaletteSize = static_cast<int32_t>(std::min<uint32_t>(entries, 256));
    }
    const int64_t colourRow = DibRowSize(width, bitCount);
    const int64_t maskRow = DibRowSize(width, 1);
    const int64_t needed = int64_t{headerSize} + tableSize + (colourRow + maskRow) * height;
    if (needed > static_cast<int64_t>(data.size()))
        Refuse("the image data holds " + std::to_string(data.size()) + " bytes; its " + std::to_string(width) + " x " +
               std::to_string(height) + " pixels need " + std::to_string(needed) + ".");
    const uint8_t* table = data.data() + headerSize;
    for (size_t i = 0; i < static_cast<size_t>(format.PaletteSize); ++i)
        format.Palette[i] = {table[4 * i], table[4 * i + 1], table[4 * i + 2]};
    const uint8_t* colour = table + tableSize;
    const uint8_t* mask = colour + colourRow * height;

    TPictureSamples rows;
    rows.Allocate("Icon", width, height, 3, TAlphaKind::akNone);
    ConvertRows(format, colour, colourRow, rows);
    TRowsGraphic graphic(rows);
    raster.LoadPaneFromGraphic(rpRGB, graphic);
    // Mask bit 1 (transparent) is drawn white and inverted to opacity 0.
    TDibFormat maskFormat;
    maskFormat.BitCount = 1;
    maskFormat.PaletteSize = 2;
    maskFormat.Palette[1] = {255, 255, 255};
    ConvertRows(maskFormat, mask, maskRow, rows);
    raster.LoadPaneFromGraphic(rpAlpha, graphic);
    TRaster::TPaneRows alpha{&raster, rpAlpha};
    raster.ForRowRanges(&TRaster::InvertRows, &alpha, raster.GetHeight());
    raster.FlipVertical();
}

} // namespace

size_t ChooseIconEntry(std::span<const TIconDirEntry> entries) noexcept {
    size_t chosen = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TIconDirEntry& entry = entries[i];
        const TIconDirEntry& best = entries[chosen];
        if ((entry.Width == 0 && entry.Height == 0) || Side(entry.Width) > Side(best.Width) ||
            Side(entry.Height) > Side(best.Height))
            chosen = i;
    }
    return chosen;
}

void LoadIconFromStream(TRaster& Raster, Streams::TStream& Stream) {
    Raster.SetSize(0, 0);
    const int64_t start = Stream.GetPosition();
    const int64_t size = Stream.GetSize();
    uint8_t header[6] = {};
    const int64_t headerRead = ReadUpTo(Stream, header, sizeof header);
    const uint32_t type = Bytes::LoadLittle<uint16_t>(header + 2);
    const uint32_t count = Bytes::LoadLittle<uint16_t>(header + 4);
    if (headerRead != sizeof header || type != 1 || count >= kMaxEntries) {
        DebugTools::SendDebugMessage(2, u"", u"Icon loading error. Invalid stream format.");
        return;
    }
    if (count == 0) Refuse("the directory holds no entry.");

    std::vector<uint8_t> directory(16 * size_t{count});
    ReadExactly(Stream, directory.data(), static_cast<int64_t>(directory.size()), "Invalid icon file: the directory");
    std::vector<TIconDirEntry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = directory.data() + 16 * i;
        entries[i] = {p[0],
                      p[1],
                      p[2],
                      p[3],
                      Bytes::LoadLittle<uint16_t>(p + 4),
                      Bytes::LoadLittle<uint16_t>(p + 6),
                      Bytes::LoadLittle<uint32_t>(p + 8),
                      Bytes::LoadLittle<uint32_t>(p + 12)};
    }
    const size_t index = ChooseIconEntry(entries);
    const TIconDirEntry& entry = entries[index];

    const int64_t offset = start + entry.ImageOffset;
    if (entry.BytesInRes < sizeof kPngSignature || offset + int64_t{entry.BytesInRes} > size)
        Refuse("the image data of entry " + std::to_string(index) + " (" + std::to_string(entry.BytesInRes) +
               " bytes at offset " + std::to_string(entry.ImageOffset) + ") does not lie inside the stream of " +
               std::to_string(size - start) + " bytes.");
    if (entry.BytesInRes > GetDecoderMemoryLimit())
        Raise(EPictureTooLarge("Icon image data of " + std::to_string(entry.BytesInRes) +
                               " bytes is larger than the decoder memory limit of " +
                               std::to_string(GetDecoderMemoryLimit()) + " bytes."));
    std::vector<uint8_t> data(entry.BytesInRes);
    Stream.SetPosition(offset);
    ReadExactly(Stream, data.data(), static_cast<int64_t>(data.size()), "Invalid icon file: the image data");

    if (std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0) {
        Streams::TCustomMemoryStream png(data.data(), static_cast<int64_t>(data.size()));
        Raster.LoadFromStream(png);
        return;
    }
    if (data.size() < kInfoHeaderSize) Refuse("the image data is shorter than its info header.");
    LoadBitmapEntry(Raster, data);
}

} // namespace Varno::Common::Raster
