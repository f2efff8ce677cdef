#pragma once
// One block of a symbol: its data codewords and its error-correction codewords.

#include "encoder/QRCodeTypes.h"

namespace Varno::Common::QRCode {

class TBlockPair {
public:
    TBlockPair(TByteArray dataBytes, TByteArray errorCorrectionBytes)
        : FDataBytes(std::move(dataBytes)), FErrorCorrectionBytes(std::move(errorCorrectionBytes)) {}
    const TByteArray& GetDataBytes() const noexcept { return FDataBytes; }
    const TByteArray& GetErrorCorrectionBytes() const noexcept { return FErrorCorrectionBytes; }

private:
    TByteArray FDataBytes;
    TByteArray FErrorCorrectionBytes;
};

} // namespace Varno::Common::QRCode
