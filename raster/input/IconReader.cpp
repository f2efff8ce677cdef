#include "raster/input/IconReader.h"

#include <algorithm>
#include <cstring>
#include <optional>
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
    // Only refers to the rows, so they must outlive this object, and rows converted later are what
    // the next Draw shows.
    const TPictureSamples& FRows;
};

// Stored rows, taken in stored order as the rows from the top (upside down
// until the raster is flipped).
void ConvertRows(const TDibFormat& format, const uint8_t* rows, int64_t rowSize, TPictureSamples& picture) {
    // The caller must have checked that rows holds rowSize bytes for each row of the picture.
    for (int32_t y = 0; y < picture.GetHeight(); ++y)
        ConvertDibRow(format, rows + static_cast<size_t>(y) * static_cast<size_t>(rowSize), picture.GetWidth(),
                      picture.SampleRow(y));
}

// What the info header of a bitmap entry says, checked against the entry's size.
struct TBitmapEntry {
    TDibFormat Format;
    int32_t Width = 0;
    int32_t Height = 0;
    uint32_t HeaderSize = 0;
    int64_t TableSize = 0;
    int64_t ColourRow = 0;
    int64_t MaskRow = 0;
    bool HasMask = true;
};

// header: the first 40 bytes of an entry of entrySize bytes. The picture is
// refused here, before any of its pixels (or the rest of the entry) are
// read, when it does not fit the memory limit beside the entry.
TBitmapEntry ReadBitmapHeader(const uint8_t* header, uint32_t entrySize) {
    TBitmapEntry entry;
    entry.HeaderSize = Bytes::LoadLittle<uint32_t>(header);
    if (entry.HeaderSize < kInfoHeaderSize || entry.HeaderSize > entrySize)
        Refuse("the image data has an info header of " + std::to_string(entry.HeaderSize) + " bytes.");
    entry.Width = static_cast<int32_t>(Bytes::LoadLittle<uint32_t>(header + 4));
    const auto doubleHeight = static_cast<int32_t>(Bytes::LoadLittle<uint32_t>(header + 8));
    const int32_t bitCount = Bytes::LoadLittle<uint16_t>(header + 14);
    const uint32_t compression = Bytes::LoadLittle<uint32_t>(header + 16);
    const uint32_t colorsUsed = Bytes::LoadLittle<uint32_t>(header + 32);
    if (!IsDibBitCount(bitCount) || compression != 0)
        Refuse("entries of " + std::to_string(bitCount) + " bits per pixel with compression " +
               std::to_string(compression) + " are not supported.");
    // The height counts the colour rows and the mask rows.
    entry.Height = doubleHeight / 2;
    CheckPictureSize("Icon", entry.Width, entry.Height, 3, entrySize);

    entry.Format.BitCount = bitCount;
    entry.Format.SetDefaultMasks();
    if (bitCount <= 8) {
        const uint32_t entries = colorsUsed != 0 ? colorsUsed : 1u << bitCount;
        entry.TableSize = int64_t{entries} * 4;
        entry.Format.PaletteSize = static_cast<int32_t>(std::min<uint32_t>(entries, 256));
    }
    entry.ColourRow = DibRowSize(entry.Width, bitCount);
    entry.MaskRow = DibRowSize(entry.Width, 1);
    const int64_t colourEnd = int64_t{entry.HeaderSize} + entry.TableSize + entry.ColourRow * entry.Height;
    const int64_t needed = colourEnd + entry.MaskRow * entry.Height;
    // Some programs write 32-bit entries without the mask, which their alpha bytes make redundant.
    if (needed > entrySize && bitCount == 32 && colourEnd <= entrySize) {
        entry.HasMask = false;
    } else if (needed > entrySize) {
        Refuse("the image data holds " + std::to_string(entrySize) + " bytes; its " + std::to_string(entry.Width) +
               " x " + std::to_string(entry.Height) + " pixels need " + std::to_string(needed) + ".");
    }
    return entry;
}

// The opacity of a 32-bit entry without a mask: its alpha bytes as grey, or
// opaque everywhere when every alpha byte is 0 (the channel is not in use).
void AlphaBytesAsGrey(const TBitmapEntry& entry, const uint8_t* colour, TPictureSamples& rows) {
    bool used = false;
    for (int32_t y = 0; y < rows.GetHeight(); ++y) {
        const uint8_t* row = colour + static_cast<size_t>(y) * static_cast<size_t>(entry.ColourRow);
        uint8_t* grey = rows.SampleRow(y);
        for (size_t x = 0; x < static_cast<size_t>(rows.GetWidth()); ++x) {
            grey[3 * x] = grey[3 * x + 1] = grey[3 * x + 2] = row[4 * x + 3];
            used = used || row[4 * x + 3] != 0;
        }
    }
    if (!used)
        for (int32_t y = 0; y < rows.GetHeight(); ++y)
            std::memset(rows.SampleRow(y), 255, 3 * static_cast<size_t>(rows.GetWidth()));
}

void LoadBitmapEntry(TRaster& raster, TBitmapEntry entry, const std::vector<uint8_t>& data) {
    const uint8_t* table = data.data() + entry.HeaderSize;
    for (size_t i = 0; i < static_cast<size_t>(entry.Format.PaletteSize); ++i)
        entry.Format.Palette[i] = {table[4 * i], table[4 * i + 1], table[4 * i + 2]};
    const uint8_t* colour = table + entry.TableSize;
    const uint8_t* mask = colour + entry.ColourRow * entry.Height;

    TPictureSamples rows;
    rows.Allocate("Icon", entry.Width, entry.Height, 3, TAlphaKind::akNone);
    ConvertRows(entry.Format, colour, entry.ColourRow, rows);
    TRowsGraphic graphic(rows);
    raster.LoadPaneFromGraphic(rpRGB, graphic);
    if (!entry.HasMask) {
        AlphaBytesAsGrey(entry, colour, rows);
        raster.LoadPaneFromGraphic(rpAlpha, graphic);
        raster.FlipVertical();
        return;
    }
    // Mask bit 1 (transparent) is drawn white and inverted to opacity 0.
    TDibFormat maskFormat;
    maskFormat.BitCount = 1;
    maskFormat.PaletteSize = 2;
    maskFormat.Palette[1] = {255, 255, 255};
    ConvertRows(maskFormat, mask, entry.MaskRow, rows);
    raster.LoadPaneFromGraphic(rpAlpha, graphic);
    TRaster::TPaneRows alpha{&raster, rpAlpha};
    raster.ForRowRanges(&TRaster::InvertRows, &alpha, raster.GetHeight());
    raster.FlipVertical();
}

} // namespace

// Picks the entry with the larger side; a later one replaces the choice when either its width or
// its height is greater. Sides of 16, 32 and 48 give index 2. Among equal sizes the first stays,
// except that the last 0 x 0 entry (256 x 256) wins. Colour depth plays no part, and an empty list
// gives 0.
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
    if (offset + int64_t{entry.BytesInRes} > size)
        Refuse("the image data of entry " + std::to_string(index) + " (" + std::to_string(entry.BytesInRes) +
               " bytes at offset " + std::to_string(entry.ImageOffset) + ") does not lie inside the stream of " +
               std::to_string(size - start) + " bytes.");
    if (entry.BytesInRes > GetDecoderMemoryLimit())
        Raise(EPictureTooLarge("Icon image data of " + std::to_string(entry.BytesInRes) +
                               " bytes is larger than the decoder memory limit of " +
                               std::to_string(GetDecoderMemoryLimit()) + " bytes."));
    // The entry's start first: a PNG, or a bitmap's info header that says what the rest may hold.
    uint8_t head[kInfoHeaderSize] = {};
    const uint32_t headSize = std::min(entry.BytesInRes, kInfoHeaderSize);
    Stream.SetPosition(offset);
    ReadExactly(Stream, head, headSize, "Invalid icon file: the image data");
    const bool png = headSize >= sizeof kPngSignature && std::memcmp(head, kPngSignature, sizeof kPngSignature) == 0;
    if (!png && entry.BytesInRes < kInfoHeaderSize)
        Refuse("the image data of entry " + std::to_string(index) + " holds " + std::to_string(entry.BytesInRes) +
               " bytes, less than an info header of " + std::to_string(kInfoHeaderSize) + ".");
    std::optional<TBitmapEntry> bitmap;
    // The entry's bytes, the colour rows, the colour pane, the opacity pane and the bitmap each is drawn on.
    const TLoadPanes panes(3);
    if (!png) bitmap = ReadBitmapHeader(head, entry.BytesInRes);

    std::vector<uint8_t> data(entry.BytesInRes);
    Stream.SetPosition(offset);
    ReadExactly(Stream, data.data(), static_cast<int64_t>(data.size()), "Invalid icon file: the image data");
    if (bitmap) {
        LoadBitmapEntry(Raster, *bitmap, data);
        return;
    }
    Streams::TCustomMemoryStream stream(data.data(), static_cast<int64_t>(data.size()));
    Raster.LoadFromStream(stream);
}

} // namespace Varno::Common::Raster
