#pragma once
// The one failure the encoder reports to its callers: a text that no symbol
// version can hold.

#include "foundation/core/Exception.h"

namespace Varno::Common::QRCode {

class EQRCodeError : public Varno::Common::Exception {
public:
    using Exception::Exception;
};

} // namespace Varno::Common::QRCode
