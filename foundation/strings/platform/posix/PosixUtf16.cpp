// POSIX has no system conversion to follow: the portable one is the conversion.

#include "foundation/strings/Utf16.h"

namespace Varno::Common::Strings {

std::string Utf16ToUtf8(std::u16string_view text) { return PortableUtf16ToUtf8(text); }

} // namespace Varno::Common::Strings
