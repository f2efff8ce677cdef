#include "raster/input/DibRows.h"

#include <bit>
#include <cstring>

#include "foundation/bytes/ByteOrder.h"

namespace Varno::Common::Raster {

namespace {

// Moves the masked bits down and scales them to 0..255. With mask 0x7C00 the shift is 10 and the
// maximum 31, so a field of 16 gives 16 * 255 / 31 = 131. The product is 64 bits wide because a
// mask of more than 24 bits could overflow 32.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask) noexcept {
    // A zero mask has no lowest bit: the shift would be 32, which is undefined for a 32-bit value,
    // and the maximum 0.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint64_t maximum = mask >> shift;
    const uint64_t value = (pixel & mask) >> shift;
    return static_cast<uint8_t>(value * 255 / maximum);
}

void PutPalette(const TDibFormat& format, uint32_t index, uint8_t* bgr) noexcept {
    if (index < static_cast<uint32_t>(format.PaletteSize)) {
        const TRGBTriple& c = format.Palette[index];
        bgr[0] = c.rgbtBlue;
        bgr[1] = c.rgbtGreen;
        bgr[2] = c.rgbtRed;
    } else {
        bgr[0] = bgr[1] = bgr[2] = 0;
    }
}

} // namespace

void TDibFormat::SetDefaultMasks() noexcept {
    if (BitCount == 16) {
        RedMask = 0x7C00;
        GreenMask = 0x03E0;
        BlueMask = 0x001F;
    } else {
        RedMask = 0x00FF0000;
        GreenMask = 0x0000FF00;
        BlueMask = 0x000000FF;
    }
}

// Rounds up to whole 4-byte units: 5 pixels of 24 bits are 15 bytes and take 16.
int64_t DibRowSize(int64_t width, int32_t bitCount) noexcept { return (width * bitCount + 31) / 32 * 4; }

bool IsDibBitCount(int32_t bitCount) noexcept {
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
    }
}

void ConvertDibRow(const TDibFormat& format, const uint8_t* row, int32_t width, uint8_t* bgr) noexcept {
    const auto pixels = static_cast<size_t>(width);
    switch (format.BitCount) {
    case 1:
    case 4:
    case 8: {
        const auto bits = static_cast<uint32_t>(format.BitCount);
        const uint32_t perByte = 8 / bits;
        const uint32_t mask = (1u << bits) - 1;
        for (size_t x = 0; x < pixels; ++x) {
            const uint32_t byte = row[x / perByte];
            const auto shift = static_cast<uint32_t>(8 - bits * (x % perByte + 1));
            PutPalette(format, (byte >> shift) & mask, bgr + 3 * x);
        }
        break;
    }
    case 16:
        for (size_t x = 0; x < pixels; ++x) {
            const uint32_t pixel = Bytes::LoadLittle<uint16_t>(row + 2 * x);
            bgr[3 * x] = MaskedChannel(pixel, format.BlueMask);
            bgr[3 * x + 1] = MaskedChannel(pixel, format.GreenMask);
            bgr[3 * x + 2] = MaskedChannel(pixel, format.RedMask);
        }
        break;
    case 24: std::memcpy(bgr, row, 3 * pixels); break;
    case 32:
        for (size_t x = 0; x < pixels; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + 4 * x, 4);
            bgr[3 * x] = MaskedChannel(pixel, format.BlueMask);
            bgr[3 * x + 1] = MaskedChannel(pixel, format.GreenMask);
            bgr[3 * x + 2] = MaskedChannel(pixel, format.RedMask);
        }
        break;
    default: std::memset(bgr, 0, 3 * pixels); break;
    }
}

} // namespace Varno::Common::Raster
