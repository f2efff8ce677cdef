#pragma once
// TQCodeGenerator: the middle layer that the COM object, the C API and the
// command-line tool all wrap. It keeps six settings and builds everything an
// operation needs from them at the moment of the call; nothing is cached.
// One object is used by one thread at a time; separate objects share nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "encoder/SymbolOptions.h"
#include "generator/Destination.h"

namespace QRCodeGenerator {

// The module grid of a symbol, quiet zone included: Rows x Columns cells,
// row-major, 1 = dark, row 0 at the top.
struct TModuleGrid {
    int32_t Rows = 0;
    int32_t Columns = 0;
    std::vector<uint8_t> Cells;
    bool IsBlack(int32_t row, int32_t column) const {
        return Cells[static_cast<size_t>(row) * static_cast<size_t>(Columns) + static_cast<size_t>(column)] != 0;
    }
};

// Opt-in picture choices of the Linux interfaces (C API, tool, Python). With
// the defaults every picture is the system's own; COM never sets them.
struct TPictureOptions {
    int32_t Dpi = 0;               // PNG: 0 no pHYs chunk; 1 .. kMaxDpi a pHYs chunk of that resolution
    uint8_t ColorAlpha = 255;      // opacity of the dark colour (PNG, SVG, EPS)
    uint8_t BackgroundAlpha = 255; // opacity of the light colour and the quiet zone
    bool SvgModuleUnits = false;   // SVG without width and height: the view box in modules only

    bool operator==(const TPictureOptions&) const = default;
};
constexpr int32_t kMaxDpi = 1000000;

class TQCodeGenerator {
public:
    TQCodeGenerator() = default;

    // Settings: stored as given, unchecked; they take effect in the next operation.
    int32_t GetColor() const noexcept { return FColor; }
    void SetColor(int32_t value) noexcept { FColor = value; }
    int32_t GetBackgroundColor() const noexcept { return FBackgroundColor; }
    void SetBackgroundColor(int32_t value) noexcept { FBackgroundColor = value; }
    int32_t GetSize() const noexcept { return FSize; }
    void SetSize(int32_t value) noexcept { FSize = value; }
    int32_t GetQuietZone() const noexcept { return FQuietZone; }
    void SetQuietZone(int32_t value) noexcept { FQuietZone = value; }
    uint32_t GetEncoding() const noexcept { return FEncoding; }
    void SetEncoding(uint32_t value) noexcept { FEncoding = value; }
    const std::u16string& GetData() const noexcept { return FData; }
    void SetData(std::u16string value) { FData = std::move(value); }
    // Opt-in symbol choices (level, versions, mask, segments, ECI), checked by
    // the caller; the defaults make the system's own symbol. COM never sets them.
    const Varno::Common::QRCode::TSymbolOptions& GetOptions() const noexcept { return FOptions; }
    void SetOptions(const Varno::Common::QRCode::TSymbolOptions& value) noexcept { FOptions = value; }
    const TPictureOptions& GetPictureOptions() const noexcept { return FPicture; }
    void SetPictureOptions(const TPictureOptions& value) noexcept { FPicture = value; }

    // The module grid of the current settings. Raises Varno::Common::Exception
    // (or a subclass) when the text cannot be encoded.
    TModuleGrid GetMatrix() const;
    // The same grid written into memory that allocate(context, bytes) returns
    // (Rows x Columns cells, as in TModuleGrid); returns Rows, 0 without a call
    // to allocate for an empty grid.
    int32_t WriteMatrix(uint8_t* (*allocate)(void* context, size_t bytes), void* context) const;
    // What the current settings' symbol is (version 0 for an empty grid). Raises as GetMatrix.
    Varno::Common::QRCode::TSymbolInfo GetSymbolInfo() const;

    // Render a Size x Size picture first, then open the destination, write, and
    // commit. A failure before the commit leaves a file destination untouched.
    // The BMP has no alpha and no resolution: the picture options leave it as
    // it is. The PNG with the default picture options is truecolour with IHDR,
    // IDAT and IEND alone; a DPI adds pHYs; one colour fully transparent and
    // the other opaque (and of other bytes) adds a tRNS chunk naming the
    // transparent one; any other transparency makes an indexed picture of bit
    // depth 1 (PLTE: light, dark; tRNS: their opacities), where a pixel that
    // several modules share (Size below the module count) is dark if one is.
    void SaveBitmap(IDestination& destination) const;
    void SavePNG(IDestination& destination) const;

private:
    int32_t FColor = 0;                    // black
    int32_t FBackgroundColor = 0x00FFFFFF; // white
    int32_t FSize = 200;
    int32_t FQuietZone = 4;
    std::u16string FData;
    uint32_t FEncoding = 0; // qrAuto
    Varno::Common::QRCode::TSymbolOptions FOptions;
    TPictureOptions FPicture;
};

} // namespace QRCodeGenerator
