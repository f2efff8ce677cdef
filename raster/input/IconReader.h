#pragma once
// Our reader of Windows icon files (.ico), the same on every target. It
// decodes one directory entry: 1, 4, 8, 24 or 32 bits per pixel in the
// bitmap layout (colour rows, then the 1-bit mask), or PNG data. The result
// is the colour pane and, for bitmap entries, rpAlpha from the mask (255
// where the mask bit is 0, 0 where it is 1), both upright. The alpha bytes
// of 32-bit entries are not used: the mask alone gives the opacity. A 32-bit
// entry written without its mask (as some programs do) takes its opacity
// from its alpha bytes instead, and is opaque when they are all 0.
//
// The entry's info header is read first and the picture checked against the
// memory limit; then the whole entry is read into memory and every row is
// checked to lie inside it, so a lying directory is an error, never a read
// past the data. An entry shorter than an info header (40 bytes) that does
// not start like a PNG is refused.

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/streams/Stream.h"
#include "raster/Raster.h"

namespace Varno::Common::Raster {

// One 16-byte entry of the icon directory; 0 in Width or Height means 256.
struct TIconDirEntry {
    uint8_t Width = 0;
    uint8_t Height = 0;
    uint8_t ColorCount = 0;
    uint8_t Reserved = 0;
    uint16_t Planes = 0;
    uint16_t BitCount = 0;
    uint32_t BytesInRes = 0;  // size of the image data
    uint32_t ImageOffset = 0; // from where the icon file begins
};

// The entry the reader decodes: starting with entry 0, walking all entries in
// order, it switches to an entry whose width and height bytes are both 0, or
// whose width or height is greater than the chosen entry's (0 counting as
// 256). The largest picture wins; among equals the first. entries must not
// be empty.
size_t ChooseIconEntry(std::span<const TIconDirEntry> entries) noexcept;

// Replaces Raster's picture with the icon at the stream's position (the
// position counts as the start of the file for the entries' offsets). A
// header whose type is not 1 (a cursor, say) or that announces 300 entries
// or more sends the kind 2 debug message "Icon loading error. Invalid stream
// format." and leaves the raster empty, without an error. Other damage
// raises EInvalidGraphic; a picture beyond the limits of PictureLimits.h
// raises EPictureTooLarge before its pixels are allocated.
void LoadIconFromStream(TRaster& Raster, Streams::TStream& Stream);

} // namespace Varno::Common::Raster
