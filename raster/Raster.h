#pragma once
// TRaster: an in-memory picture of Width x Height pixels with up to eleven
// panes (the colour picture and pictures derived from it). Every pane is one
// block laid out exactly as an uncompressed 24-bit BMP file image, so BMP
// output is a single write and a bitmap writer can fill a pane directly.
//
// Panes are made on request and all dropped when the size changes to or from
// zero. A raster is used by one thread at a time; only ForRowRanges spreads a
// row operation over worker threads (more than 1,024 rows), and it joins them
// before it returns.
//
// Limits: Width and Height are non-negative and PaneSize must fit a signed
// 32-bit integer (a square picture up to 26,754 pixels a side); SetSize
// refuses other sizes with EArgumentError before anything is allocated.

#include <array>
#include <cstdint>

#include "foundation/smp/SMPThread.h"
#include "foundation/streams/Stream.h"
#include "raster/RasterTypes.h"
#include "raster/png/ImageDataCompressor.h"

namespace Varno::Common::Raster {

class IGraphic;
class IStreamPersist;
namespace Png {
struct TPngChunks;
}

class TRaster {
public:
    // Empty; ThreadCount = TSMPThread::RecommendedThreadCount().
    TRaster();
    virtual ~TRaster();
    TRaster(const TRaster&) = delete;
    TRaster& operator=(const TRaster&) = delete;

    int32_t GetWidth() const noexcept { return FWidth; }
    int32_t GetHeight() const noexcept { return FHeight; }
    // A different value: SetSize(value, Height, false) / SetSize(Width, value, false).
    void SetWidth(int32_t value);
    void SetHeight(int32_t value);
    bool HasImage() const noexcept { return FWidth != 0 && FHeight != 0; }
    bool HasAlpha() const noexcept { return FPanes[rpAlpha] != nullptr; }
    // True: makes rpAlpha from the transparent colour when it is missing;
    // false: drops rpAlpha, rpBetha and rpAlphaBetha.
    void SetHasAlpha(bool value);

    // Row ranges for operations on more than 1,024 rows; below 1 they run on the calling thread.
    int32_t GetThreadCount() const noexcept {
        if (!FThreadCountSet) {
            FThreadCount = SMP::TSMPThread::RecommendedThreadCount();
            FThreadCountSet = true;
        }
        return FThreadCount;
    }
    void SetThreadCount(int32_t value) noexcept {
        FThreadCount = value;
        FThreadCountSet = true;
    }
    // Fill colour of new panes; 0 leaves them black.
    TColor GetDefaultColor() const noexcept { return FDefaultColor; }
    void SetDefaultColor(TColor value) noexcept { FDefaultColor = value; }

    // The assigned colour; unassigned: DefaultColor when empty, else the
    // bottom-left pixel of the representation pane (which may create panes).
    TColor GetTransparentColor();
    // clDefaultMarker (0x1FFFFFFF) clears the assignment; any other value is stored as it is.
    void SetTransparentColor(TColor value) noexcept;
    bool GetTransparentColorAssigned() const noexcept { return FTransparentColorAssigned; }

    // Changes the picture size keeping the pixels that fit: at the top-left,
    // or, with Center, in the middle of a dimension that grows. Raises
    // EArgumentError for a negative size or one whose PaneSize leaves 32 bits.
    void SetSize(int32_t NewWidth, int32_t NewHeight, bool Center = false);

    // The pane block, created on demand; null when the raster is empty. A
    // missing derived pane brings its whole group (SplitRGBPanes,
    // CreateAlphaBethaPanes, CreateHLSPanes); an existing one is returned as
    // it is, not recomputed.
    PBitmapData LockPane(TRasterPane Pane);
    // The pane if it exists, else null; creates nothing.
    PBitmapData GetPane(TRasterPane Pane) const noexcept { return FPanes[Pane]; }

    // 3 x Width rounded up to a multiple of 4.
    static int32_t RowStride(int32_t width) noexcept { return 3 * width + (width & 3); }
    int32_t RowStride() const noexcept { return RowStride(FWidth); }
    // RowStride x Height + 54: the byte size of every pane.
    int32_t PaneSize() const noexcept { return RowStride() * FHeight + kPaneHeaderSize; }
    // Address of picture row R (0 = top) in a pane of this raster.
    uint8_t* PaneRow(PBitmapData pane, int32_t row) const noexcept {
        return pane->Bytes() + kPaneHeaderSize + static_cast<intptr_t>(RowStride()) * (FHeight - 1 - row);
    }
    // The same for an existing pane.
    uint8_t* PaneRow(TRasterPane pane, int32_t row) const noexcept { return PaneRow(FPanes[pane], row); }

    // Copies size, panes and transparent colour of Source; DefaultColor
    // becomes 0 and ThreadCount stays.
    virtual void Assign(const TRaster& Source);
    virtual void AssignTo(TRaster& Dest) const;

    // (Re)allocates one pane at PaneSize bytes: zeroed, filled with
    // DefaultColor when that is not 0, header written.
    void InitPane(TRasterPane Pane);
    // The same for a writer that sets every pixel before the pane is read:
    // no pass over the pixels (they are what the allocator gives), only the
    // header and the zero row padding are written.
    PBitmapData InitPaneForOverwrite(TRasterPane Pane);
    void ReleasePanes() noexcept;
    void ReleasePane(TRasterPane Pane) noexcept;
    // The pane that stands for the whole picture in BMP output: rpRGB, or
    // rpAlphaBetha (composed on demand) when there is an opacity pane.
    TRasterPane ReprestationPane();

    // Runs Operation over rows 0 .. Count-1: one range on the calling thread
    // up to 1,024 rows, else ThreadCount ranges on worker threads, joined
    // before it returns. Operation receives a TRowRange*. A failing range
    // raises its exception here after all ranges have ended.
    void ForRowRanges(const SMP::TDeferredProcedureReference& Operation, void* Context, int32_t Count);
    // Row operation (Context = the raster): rpAlphaBetha := rpRGB over rpBetha by rpAlpha.
    static void ComposeRows(void* rowRange);

    // A system colour (top bit set) replaced by the platform's colour; other values unchanged.
    static TColor ResolveColor(TColor color) noexcept;

    // Output: the representation pane as a BMP file, in one write.
    void SaveBitmapToStream(Streams::TStream& Stream);
    // Output: the colour pane (and averaged opacity) as PNG; nothing when
    // empty. Compressor makes the image data's compressor (our own deflate
    // unless told otherwise); null raises EArgumentError. Chunks (optional):
    // the tRNS and pHYs chunks written after IHDR.
    void SavePNGImageToStream(Streams::TStream& Stream,
                              Png::TImageDataCompressorFactory Compressor = &Png::CreateDeflateCompressor,
                              const Png::TPngChunks* Chunks = nullptr);

    // Takes the picture of Graphic into Pane through a white 24-bit bitmap.
    void LoadPaneFromGraphic(TRasterPane Pane, IGraphic& Graphic);

    // Input (raster/input/): replaces the picture with the icon, GIF, TIFF
    // ("II"), WebP, BMP, PNG or JPEG picture at the stream's position, chosen
    // by its first two bytes. A stream of fewer than 2 bytes leaves the
    // raster empty. A decoder that fails after it knew the size sends a kind
    // 2 debug message and the partial picture stays; any other failure
    // raises and leaves the raster empty. Pictures beyond the decoders'
    // memory limit or the pane size are refused before they are allocated.
    void LoadFromStream(Streams::TStream& Stream);
    // The exchange with stream-persistent objects, through a temporary
    // stream: Source saves itself and is loaded with LoadFromStream; Dest
    // loads the BMP form (SaveBitmapToStream).
    void Assign(IStreamPersist& Source);
    void AssignTo(IStreamPersist& Dest);

    // Pane operations (RasterPanes.cpp); each makes the colour pane first
    // when it is missing. Derived panes are snapshots of the colour pane.
    // (Re)creates rpR, rpG, rpB: each channel as a grey picture.
    void SplitRGBPanes();
    // Creates the missing panes of the transparency group (rpAlpha from the
    // transparent colour, rpBetha from the default colour) and recomposes
    // rpAlphaBetha; existing rpAlpha and rpBetha stay as they are.
    void CreateAlphaBethaPanes();
    // (Re)creates rpHLS, rpH, rpL, rpS through RGBToHLS and HLSToRGB.
    void CreateHLSPanes();
    // Mirrors every existing pane top to bottom.
    void FlipVertical();
    // Hue, lightness and saturation as bytes (0-255), rounded half to even.
    static void RGBToHLS(uint8_t R, uint8_t G, uint8_t B, uint8_t& H, uint8_t& L, uint8_t& S) noexcept;
    static void HLSToRGB(uint8_t H, uint8_t L, uint8_t S, uint8_t& R, uint8_t& G, uint8_t& B) noexcept;

    // Context of the row operations on one pane.
    struct TPaneRows {
        const TRaster* Raster;
        TRasterPane Pane;
    };
    // Row operation (Context = TPaneRows): every pixel byte becomes 255 minus itself; padding stays.
    static void InvertRows(void* rowRange);
    // Row operation (Context = the raster): each colour byte becomes the
    // average of the three bytes of its rpR, rpG or rpB pixel.
    static void MergeRows(void* rowRange);

private:
    static void CheckSize(int32_t width, int32_t height);
    // Creates the derived group that Pane belongs to.
    void CreatePaneGroup(TRasterPane Pane);
    void LoadPngFromStream(Streams::TStream& Stream);
    void LoadJpegFromStream(Streams::TStream& Stream);
    void LoadWebPFromStream(Streams::TStream& Stream);
    void RunRows(void (*operation)(void*), TRasterPane pane);
    // (Re)creates rpAlpha from the transparent colour.
    void DeriveAlpha();
    void FillDefault(PBitmapData pane);
    static void FillDefaultRows(void* rowRange);
    static void CopyResizedRows(void* rowRange);

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    std::array<PBitmapData, kPaneCount> FPanes{};
    // The recommended count is asked for when first needed (and then kept):
    // a raster that never runs a row operation makes no system call for it.
    mutable int32_t FThreadCount = 1;
    mutable bool FThreadCountSet = false;
    TColor FDefaultColor = 0;
    TColor FTransparentColor = 0;
    bool FTransparentColorAssigned = false;
};

} // namespace Varno::Common::Raster
