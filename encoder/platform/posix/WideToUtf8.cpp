/*
 * Forwards WideToUtf8 to the portable conversion, adding no step of its own.
 */
#include "encoder/platform/WideToUtf8.h"

namespace Varno::Common::QRCode::Platform {

std::string WideToUtf8(std::u16string_view text) { return PortableWideToUtf8(text); }

} // namespace Varno::Common::QRCode::Platform
