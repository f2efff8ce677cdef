#pragma once
// Shared by the WebP and Windows decoder tests: the debug-message capture,
// a scope that leaves the binding unloaded with its usual file name, and the
// test pictures (a smooth pattern with an alpha ramp, which lossy coders keep
// within a few levels).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "DebugMessageCapture.h"
#include "foundation/strings/Utf16.h"
#include "raster/webp/LibWEBP.h"

namespace TesseraTest {

inline std::u16string U16(const std::string& utf8) { return Varno::Common::Strings::Utf8ToUtf16Lenient(utf8); }
inline std::string U8(const std::u16string& text) { return Varno::Common::Strings::Utf16ToUtf8(text); }

// The binding unloaded before and after a test, loading fileName (the
// target's own name when empty).
class TLibWEBPScope {
public:
    explicit TLibWEBPScope(const std::u16string& fileName = std::u16string()) {
        Varno::Common::Raster::DoneLIBWEBP();
        FPrevious = Varno::Common::Raster::GetLIBWEBPFileName();
        if (!fileName.empty()) Varno::Common::Raster::SetLIBWEBPFileName(fileName);
    }
    ~TLibWEBPScope() {
        Varno::Common::Raster::DoneLIBWEBP();
        Varno::Common::Raster::SetLIBWEBPFileName(FPrevious);
    }
    TLibWEBPScope(const TLibWEBPScope&) = delete;
    TLibWEBPScope& operator=(const TLibWEBPScope&) = delete;

private:
    std::u16string FPrevious;
};

struct TPixel {
    uint8_t B, G, R, A;
};

// The test picture: smooth ramps in each channel, alpha from 0 (left) to 255.
inline TPixel PatternPixel(int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t w = width > 1 ? width - 1 : 1;
    const int32_t h = height > 1 ? height - 1 : 1;
    return {static_cast<uint8_t>(255 * (x + y) / (w + h)), static_cast<uint8_t>(255 * y / h),
            static_cast<uint8_t>(255 * x / w), static_cast<uint8_t>(255 * x / w)};
}

inline int Distance(uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)); }

} // namespace TesseraTest
