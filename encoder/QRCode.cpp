#include "encoder/QRCode.h"

namespace Varno::Common::QRCode {

void TQRCode::SetECLevel(const TErrorCorrectionLevel& newECLevel) {
    auto copy = std::make_unique<TErrorCorrectionLevel>();
    copy->Assign(newECLevel);
    FECLevel = std::move(copy);
    (void)FNumECBytes; // no property reads it
}

} // namespace Varno::Common::QRCode
