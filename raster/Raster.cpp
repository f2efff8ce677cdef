/*
 * Manages a set of equally sized picture panes, each a single heap block holding a BMP header and
 * bottom-up pixel rows. An empty slot means that the pane has not been created; locking a pane or
 * asking for the picture to show creates what is missing. Resizing and assigning get all their new
 * blocks before touching the old ones, so running out of memory changes nothing. Filling, copying
 * and composing are row functions that receive an inclusive row range and a context pointer
 * through ForRowRanges.
 */
#include "raster/Raster.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"

namespace Varno::Common::Raster {

namespace {

// Context of FillDefaultRows.
struct TFillSource {
    const TRaster* Raster;
    PBitmapData Pane;
    TColor Color;
};

// zeroed: calloc, whose large blocks come zeroed from the system without a
// pass over them; else malloc, for panes written whole right away.
PBitmapData AllocatePane(int32_t size, bool zeroed = true) {
    void* block = zeroed ? std::calloc(static_cast<size_t>(size), 1) : std::malloc(static_cast<size_t>(size));
    // Raising here lets callers use the block at once; those that replace a pane allocate before
    // they free the old one.
    if (block == nullptr) Raise(EOutOfMemory("Out of memory for a raster pane of " + std::to_string(size) + " bytes"));
    return static_cast<PBitmapData>(block);
}

// Sets only the fields named here. The rest must already be zero, which holds for a zeroed block
// or after an explicit clearing of the header.
void WriteHeader(PBitmapData pane, int32_t width, int32_t height, int32_t paneSize) {
    TBitmapFileHeader& file = pane->BitmapFileHeader;
    file.bfType = 0x4D42; // "BM"
    file.bfSize = static_cast<uint32_t>(paneSize);
    file.bfReserved1 = 0;
    file.bfReserved2 = 0;
    file.bfOffBits = kPaneHeaderSize;
    TBitmapInfoHeader& info = pane->BitmapInfoHeader;
    info.biSize = sizeof(TBitmapInfoHeader);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = 0;
    info.biSizeImage = static_cast<uint32_t>(paneSize - kPaneHeaderSize);
}

} // namespace

TRaster::TRaster() = default;

TRaster::~TRaster() { ReleasePanes(); }

void TRaster::CheckSize(int32_t width, int32_t height) {
    if (width < 0 || height < 0)
        Raise(EArgumentError("Invalid raster size " + std::to_string(width) + " x " + std::to_string(height) +
                             ": width and height must not be negative."));
    // Header plus padded rows: 5 x 2 pixels take (15 + 1) * 2 + 54 = 86 bytes. Pane sizes are kept
    // in 32 bits elsewhere, so larger ones are refused here, before a new size is stored.
    const int64_t paneSize = (3 * static_cast<int64_t>(width) + (width & 3)) * height + kPaneHeaderSize;
    if (paneSize > std::numeric_limits<int32_t>::max())
        Raise(EArgumentError("Raster size " + std::to_string(width) + " x " + std::to_string(height) +
                             " is too large: a pane of " + std::to_string(paneSize) +
                             " bytes exceeds 2,147,483,647 bytes."));
}

void TRaster::SetWidth(int32_t value) {
    if (value != FWidth) SetSize(value, FHeight, false);
}

void TRaster::SetHeight(int32_t value) {
    if (value != FHeight) SetSize(FWidth, value, false);
}

void TRaster::SetTransparentColor(TColor value) noexcept {
    // The marker is not stored as a colour; it switches back to deriving the colour from the
    // picture.
    if (value == clDefaultMarker) {
        FTransparentColorAssigned = false;
        return;
    }
    FTransparentColorAssigned = true;
    FTransparentColor = value;
}

TColor TRaster::GetTransparentColor() {
    if (FTransparentColorAssigned) return FTransparentColor;
    if (!HasImage()) return FDefaultColor;
    // The first stored pixel is the bottom-left one, since rows run bottom-up. Finding the pane
    // may create panes, which is why this getter is not const.
    const uint8_t* first = FPanes[ReprestationPane()]->Bytes() + kPaneHeaderSize;
    // Bytes are stored blue, green, red while a TColor has red in its low byte: stored 0x10, 0x20,
    // 0x30 give 0x102030.
    return first[2] | first[1] << 8 | first[0] << 16;
}

void TRaster::ReleasePane(TRasterPane Pane) noexcept {
    std::free(FPanes[Pane]);
    // Clearing the slot prevents a second free and marks the pane as not created.
    FPanes[Pane] = nullptr;
}

void TRaster::ReleasePanes() noexcept {
    for (int32_t slot = 0; slot < kPaneCount; ++slot) ReleasePane(static_cast<TRasterPane>(slot));
}

void TRaster::FillDefaultRows(void* rowRange) {
    const auto& range = *static_cast<const TRowRange*>(rowRange);
    const auto& source = *static_cast<const TFillSource*>(range.Context);
    const TColor color = ResolveColor(source.Color);
    // The low byte of the colour is red, but pixels begin with blue, so the bytes are taken from
    // the top down.
    const uint8_t bgr[3] = {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                            static_cast<uint8_t>(color)};
    const size_t pixelBytes = 3 * static_cast<size_t>(source.Raster->GetWidth());
    // An empty range must stop here, because the code below writes its first row without a further
    // test.
    if (range.LastRow < range.FirstRow || pixelBytes == 0) return;
    // Fill the first row of the range pixel by pixel and copy it to the others.
    uint8_t* first = source.Raster->PaneRow(source.Pane, range.FirstRow);
    for (size_t i = 0; i < pixelBytes; i += 3) std::memcpy(first + i, bgr, 3);
    for (int32_t row = range.FirstRow + 1; row <= range.LastRow; ++row)
        std::memcpy(source.Raster->PaneRow(source.Pane, row), first, pixelBytes);
}

void TRaster::InitPane(TRasterPane Pane) {
    const int32_t size = PaneSize();
    // Allocation comes before the old block is freed; if it raises, the slot still holds its
    // previous pane.
    PBitmapData block = AllocatePane(size);
    std::free(FPanes[Pane]);
    FPanes[Pane] = block;
    WriteHeader(block, FWidth, FHeight, size);
    FillDefault(block);
}

// Gives a pane with a valid header and zero padding but undefined pixels. The caller must write
// all of them before anything reads the pane.
PBitmapData TRaster::InitPaneForOverwrite(TRasterPane Pane) {
    const int32_t size = PaneSize();
    PBitmapData block = AllocatePane(size, false);
    std::free(FPanes[Pane]);
    FPanes[Pane] = block;
    std::memset(block, 0, kPaneHeaderSize); // the header fields WriteHeader leaves at 0
    WriteHeader(block, FWidth, FHeight, size);
    const size_t pixelBytes = 3 * static_cast<size_t>(FWidth);
    const size_t padding = static_cast<size_t>(RowStride()) - pixelBytes;
    if (padding > 0)
        for (int32_t row = 0; row < FHeight; ++row) std::memset(PaneRow(block, row) + pixelBytes, 0, padding);
    return block;
}

void TRaster::FillDefault(PBitmapData pane) {
    // Colour 0 needs no pass because the block is expected to come zeroed; a block from plain
    // malloc would keep its garbage here.
    if (FDefaultColor == 0 || !HasImage()) return;
    TFillSource source{this, pane, FDefaultColor};
    // The context lives on this stack frame, so this relies on ForRowRanges returning only when
    // all rows are done.
    ForRowRanges(&TRaster::FillDefaultRows, &source, FHeight);
}

PBitmapData TRaster::LockPane(TRasterPane Pane) {
    // A raster without an image has no panes to hand out, so callers must be ready for null.
    if (!HasImage()) return nullptr;
    if (FPanes[Pane] == nullptr) {
        if (Pane == rpRGB)
            InitPane(rpRGB);
        else
            CreatePaneGroup(Pane);
    }
    // The slot is read again, as creation has just filled it. The raster keeps ownership, and the
    // pointer goes stale when the pane is replaced or released, for instance by a resize or an
    // assignment.
    return FPanes[Pane];
}

void TRaster::CopyResizedRows(void* rowRange) {
    const auto& range = *static_cast<const TRowRange*>(rowRange);
    const auto& source = *static_cast<const TResizeSource*>(range.Context);
    // The new dimensions come from the new pane's header, which must therefore be written before
    // this runs.
    const int32_t newWidth = source.NewPane->BitmapInfoHeader.biWidth;
    const int32_t newHeight = source.NewPane->BitmapInfoHeader.biHeight;
    const int32_t oldStride = RowStride(source.OldWidth);
    const int32_t newStride = RowStride(newWidth);
    // Narrowing keeps the leftmost pixels; widening copies the old width and leaves the filled
    // margin alone.
    const size_t bytes = 3 * static_cast<size_t>(std::min(newWidth, source.OldWidth));
    // Rows count from the top of the old picture, and both addresses are turned to bottom-up
    // order. Growing from height 4 to 6 with an offset of 1 reads row 0 from stored row 3 and
    // writes it to stored row 6 - 1 - (0 + 1) = 4.
    for (int32_t row = range.FirstRow; row <= range.LastRow; ++row) {
        const uint8_t* from =
            source.OldPane->Bytes() + kPaneHeaderSize + static_cast<intptr_t>(oldStride) * (source.OldHeight - 1 - row);
        uint8_t* to = source.NewPane->Bytes() + kPaneHeaderSize +
                      static_cast<intptr_t>(newStride) * (newHeight - 1 - (row + source.OffsetY)) +
                      3 * static_cast<intptr_t>(source.OffsetX);
        std::memcpy(to, from, bytes);
    }
}

void TRaster::SetSize(int32_t NewWidth, int32_t NewHeight, bool Center) {
    if (NewWidth == FWidth && NewHeight == FHeight) return;
    CheckSize(NewWidth, NewHeight);
    const int32_t oldWidth = FWidth;
    const int32_t oldHeight = FHeight;
    // With an empty old or new size there is nothing to carry over, so the panes are dropped and
    // created again on demand.
    if (NewWidth == 0 || NewHeight == 0 || oldWidth == 0 || oldHeight == 0) {
        FWidth = NewWidth;
        FHeight = NewHeight;
        ReleasePanes();
        return;
    }
    TResizeSource source;
    source.OldWidth = oldWidth;
    source.OldHeight = oldHeight;
    // Centring applies only to a dimension that grows; one that shrinks is cropped at the right or
    // bottom. From 10 to 15 the offset is 2, which leaves the odd column on the right.
    source.OffsetX = Center && NewWidth > oldWidth ? (NewWidth - oldWidth) / 2 : 0;
    source.OffsetY = Center && NewHeight > oldHeight ? (NewHeight - oldHeight) / 2 : 0;
    const int32_t rows = std::min(oldHeight, NewHeight);
    // Every new block is had before anything changes: a failure leaves the raster as it was.
    const int32_t newSize = static_cast<int32_t>(RowStride(NewWidth) * NewHeight + kPaneHeaderSize);
    // Starting with all slots null lets the handler below free the whole array, whichever
    // allocation failed.
    std::array<PBitmapData, kPaneCount> fresh{};
    try {
        for (int32_t slot = 0; slot < kPaneCount; ++slot)
            if (FPanes[slot] != nullptr) fresh[slot] = AllocatePane(newSize);
    } catch (...) {
        for (PBitmapData block : fresh) std::free(block);
        throw;
    }
    // The new size must be in place before the loop, because filling takes its row count and row
    // positions from the raster.
    FWidth = NewWidth;
    FHeight = NewHeight;
    // Filling and copying raise nothing (rows without a thread run here), so
    // each slot gets its new block and the old one goes.
    for (int32_t slot = 0; slot < kPaneCount; ++slot) {
        if (FPanes[slot] == nullptr) continue;
        PBitmapData old = FPanes[slot];
        FPanes[slot] = fresh[slot];
        WriteHeader(fresh[slot], FWidth, FHeight, newSize);
        // Filling must precede copying, or it would paint over the rows just carried over.
        FillDefault(fresh[slot]);
        source.OldPane = old;
        source.NewPane = fresh[slot];
        ForRowRanges(&TRaster::CopyResizedRows, &source, rows);
        // No row may still be copying here, as the copy reads from this block.
        std::free(old);
    }
}

void TRaster::Assign(const TRaster& Source) {
    // Assigning a raster to itself copies nothing, yet resets the default colour just as a real
    // assignment does.
    if (&Source == this) {
        FDefaultColor = 0;
        return;
    }
    // Copy into new blocks first, so a failure leaves this raster as it was.
    const int32_t size = Source.PaneSize();
    std::array<PBitmapData, kPaneCount> copies{};
    try {
        for (int32_t slot = 0; slot < kPaneCount; ++slot) {
            if (Source.FPanes[slot] == nullptr) continue;
            // No zeroing is needed: the copy below overwrites the whole block, header and padding
            // included.
            copies[slot] = static_cast<PBitmapData>(std::malloc(static_cast<size_t>(size)));
            if (copies[slot] == nullptr)
                Raise(EOutOfMemory("Out of memory for a raster pane of " + std::to_string(size) + " bytes"));
            std::memcpy(copies[slot], Source.FPanes[slot], static_cast<size_t>(size));
        }
    } catch (...) {
        for (PBitmapData block : copies) std::free(block);
        throw;
    }
    // Only now, with all copies made, are the old blocks freed; this must happen before the slots
    // are overwritten, or they would leak.
    ReleasePanes();
    FPanes = copies;
    FTransparentColor = Source.FTransparentColor;
    FTransparentColorAssigned = Source.FTransparentColorAssigned;
    FWidth = Source.FWidth;
    FHeight = Source.FHeight;
    FDefaultColor = 0;
}

void TRaster::AssignTo(TRaster& Dest) const { Dest.Assign(*this); }

TRasterPane TRaster::ReprestationPane() {
    // Without an alpha pane nothing is blended, and the RGB pane itself is the picture, created in
    // the default colour if missing.
    if (FPanes[rpAlpha] == nullptr) {
        if (FPanes[rpRGB] == nullptr) InitPane(rpRGB);
        return rpRGB;
    }
    // An existing composite is returned as it stands, without blending again; it is built only
    // while its slot is empty.
    if (FPanes[rpAlphaBetha] != nullptr) return rpAlphaBetha;
    if (FPanes[rpBetha] == nullptr) InitPane(rpBetha);
    if (FPanes[rpRGB] == nullptr) InitPane(rpRGB);
    InitPane(rpAlphaBetha);
    // All four panes must exist by now, since the row function reads three of them and writes the
    // fourth without testing for null.
    ForRowRanges(&TRaster::ComposeRows, this, FHeight);
    return rpAlphaBetha;
}

void TRaster::ComposeRows(void* rowRange) {
    const auto& range = *static_cast<const TRowRange*>(rowRange);
    const auto& raster = *static_cast<const TRaster*>(range.Context);
    const size_t bytes = 3 * static_cast<size_t>(raster.FWidth);
    for (int32_t row = range.FirstRow; row <= range.LastRow; ++row) {
        const uint8_t* rgb = raster.PaneRow(rpRGB, row);
        const uint8_t* alpha = raster.PaneRow(rpAlpha, row);
        const uint8_t* betha = raster.PaneRow(rpBetha, row);
        uint8_t* composed = raster.PaneRow(rpAlphaBetha, row);
        for (size_t i = 0; i < bytes; i += 3) {
            // The three alpha bytes are averaged into one weight, so all channels of a pixel blend
            // alike.
            const uint32_t g = (uint32_t{alpha[i]} + alpha[i + 1] + alpha[i + 2]) / 3;
            // Weight 0 gives the betha pixel and 255 the RGB pixel. With weight 51, betha 100 and
            // RGB 200 the result is (100 * 204 + 51 * 200) / 255 = 120.
            for (size_t c = i; c < i + 3; ++c)
                composed[c] = static_cast<uint8_t>((betha[c] * (255 - g) + g * rgb[c]) / 255);
        }
    }
}

} // namespace Varno::Common::Raster
