#include "raster/input/DecodedPicture.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "foundation/core/Raise.h"
#include "raster/decoding/PictureLimits.h"

namespace Varno::Common::Raster {

void TPictureSamples::Clear() noexcept {
    FWidth = FHeight = 0;
    FSamples = {};
    FAlpha = {};
    FAlphaKind = TAlphaKind::akNone;
}

void TPictureSamples::Allocate(const char* format, int64_t width, int64_t height, int32_t channels, TAlphaKind alpha,
                               int64_t extraBytes) {
    Clear();
    // An alpha plane counts as one more channel. The check precedes the casts to size_t and the
    // allocation, which rely on an accepted size.
    CheckPictureSize(format, width, height, channels + (alpha == TAlphaKind::akNone ? 0 : 1), extraBytes);
    const auto pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    try {
        FSamples.assign(pixels * static_cast<size_t>(channels), 0);
        if (alpha != TAlphaKind::akNone) FAlpha.assign(pixels, 0);
    } catch (const std::bad_alloc&) {
        // The colour samples may already be there when the alpha plane fails, so both are emptied
        // before raising.
        Clear();
        Raise(EOutOfMemory("Out of memory for a " + std::string(format) + " picture of " + std::to_string(width) +
                           " x " + std::to_string(height) + " pixels"));
    }
    FChannels = channels;
    FAlphaKind = alpha;
    FWidth = static_cast<int32_t>(width);
    FHeight = static_cast<int32_t>(height);
}

void TPictureSamples::Draw(TBitmap24& target, int32_t x, int32_t y) const {
    // Only the part that lies on the target is drawn.
    const int64_t firstRow = std::max<int64_t>(0, -int64_t{y});
    // The bounds are picture coordinates, in 64 bits so that negating y cannot overflow. A picture
    // 100 rows high drawn at y = -20 on a target of 50 rows uses rows 20 to 69.
    const int64_t lastRow = std::min<int64_t>(FHeight, int64_t{target.GetHeight()} - y);
    const int64_t firstColumn = std::max<int64_t>(0, -int64_t{x});
    const int64_t lastColumn = std::min<int64_t>(FWidth, int64_t{target.GetWidth()} - x);
    // Without this a negative column count would become a huge size in the memcpy below. An empty
    // row range needs no test, since the loop does not run.
    if (lastColumn <= firstColumn) return;
    for (int64_t row = firstRow; row < lastRow; ++row) {
        const uint8_t* samples = SampleRow(static_cast<int32_t>(row));
        const uint8_t* alpha = FAlphaKind == TAlphaKind::akNone ? nullptr : AlphaSamples(static_cast<int32_t>(row));
        uint8_t* out = target.ScanLine(static_cast<int32_t>(row + y));
        // Opaque colour rows have the target's own layout and are copied whole.
        if (alpha == nullptr && FChannels == 3) {
            std::memcpy(out + 3 * (firstColumn + x), samples + 3 * firstColumn,
                        3 * static_cast<size_t>(lastColumn - firstColumn));
            continue;
        }
        for (int64_t column = firstColumn; column < lastColumn; ++column) {
            const auto c = static_cast<size_t>(column);
            uint8_t* pixel = out + 3 * static_cast<size_t>(column + x);
            for (size_t i = 0; i < 3; ++i) {
                // A grey sample serves all three channels.
                const uint32_t source = FChannels == 1 ? samples[c] : samples[3 * c + i];
                if (alpha == nullptr) {
                    pixel[i] = static_cast<uint8_t>(source);
                    continue;
                }
                const uint32_t a = alpha[c];
                // Straight source 200 with alpha 128 over 100 gives (25600 + 12700) / 255 = 150.
                // Premultiplied samples already contain the alpha factor, so only the surface is
                // scaled: 100 + 12700 / 255 = 149.
                const uint32_t value = FAlphaKind == TAlphaKind::akStraight ? (source * a + pixel[i] * (255 - a)) / 255
                                                                            : source + pixel[i] * (255 - a) / 255;
                // A premultiplied sample larger than its alpha can push the sum over 255; the
                // limit keeps it from wrapping to a dark value.
                pixel[i] = static_cast<uint8_t>(std::min<uint32_t>(value, 255));
            }
        }
    }
}

int64_t ReadUpTo(Streams::TStream& stream, void* buffer, int64_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // Read takes a 32-bit count, so larger requests are split into chunks.
        const auto chunk = static_cast<int32_t>(std::min<int64_t>(count - done, std::numeric_limits<int32_t>::max()));
        const int32_t read = stream.Read(bytes + done, chunk);
        if (read <= 0) break;
        done += read;
    }
    return done;
}

// On a shortfall the bytes found are already in buffer when the exception leaves.
void ReadExactly(Streams::TStream& stream, void* buffer, int64_t count, const char* what) {
    const int64_t read = ReadUpTo(stream, buffer, count);
    if (read != count)
        Raise(EInvalidGraphic(std::string(what) + " ends early: " + std::to_string(count) + " bytes wanted, " +
                              std::to_string(read) + " found."));
}

} // namespace Varno::Common::Raster
