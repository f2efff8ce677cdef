#pragma once
// The first half of EncodeText: text to the final, interleaved codeword
// stream of the smallest version that holds it.

#include <cstdint>
#include <string_view>

#include "encoder/Mode.h"
#include "encoder/QRCodeEncoding.h"
#include "encoder/SymbolOptions.h"

namespace Varno::Common::QRCode::Fast {

struct TCodewordStream {
    TMode Mode = qmTerminator;
    int32_t Version = 0;
    int32_t NumDataBytes = 0;
    int32_t NumTotalBytes = 0;
    uint8_t Data[2956];   // the data codewords in block order (before interleaving)
    uint8_t Stream[3706]; // the interleaved data and EC codewords
};

// Raises EQRCodeError when no version holds the data.
void AssembleCodewords(std::u16string_view text, TQRCodeEncoding encoding, int32_t levelOrdinal, TCodewordStream& out);

// The same under the options' level, versions, segments and ECI header (the
// mask is the symbol builder's); info receives the version, the level after
// boosting, the modes and the number of segments. With default options the
// stream equals the one above at level L. Raises EQRCodeError.
void AssembleCodewords(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options,
                       TCodewordStream& out, TSymbolInfo& info);

} // namespace Varno::Common::QRCode::Fast
