#pragma once
// A caller's buffer of pixels as the grey picture the decoder reads: grey
// pixels are read where they are, colour pixels are turned grey into a
// buffer of this object's own (0.299 R + 0.587 G + 0.114 B).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder/QRDecoder.h"

namespace Tessera::CApi {

class TPixelPicture {
public:
    // Checks the arguments (EInvalidArgument naming function and the fault;
    // ENullPointer for no pixels) and converts colour pixels.
    TPixelPicture(const char* function, const void* pixels, int32_t width, int32_t height, ptrdiff_t stride,
                  int32_t format);

    const Varno::Common::QRDecoder::TGreyView& View() const noexcept { return FView; }

private:
    std::vector<uint8_t> FGrey;
    Varno::Common::QRDecoder::TGreyView FView;
};

} // namespace Tessera::CApi
