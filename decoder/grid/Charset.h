#pragma once
// Character sets of the ECI assignments (the AIM ECI register's common
// ones) and the conversion of their bytes to UTF-8. ISO-8859-1 and UTF-8 are
// converted here; the others go through the platform's converter (glibc's
// iconv), the one seam to the system.

#include <cstdint>
#include <string>
#include <string_view>

namespace Varno::Common::QRDecoder::Grid {

// The converter name of an ECI's character set ("ISO-8859-2", "SHIFT_JIS",
// "UTF-16BE" ...), or nullptr for an assignment this reader does not know.
const char* EciCharset(int32_t eci) noexcept;

// ISO-8859-1 bytes appended to out as UTF-8.
void AppendLatin1(std::string_view bytes, std::string& out);

// True when bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool IsUtf8(std::string_view bytes);

// The bytes in the named character set appended to out as UTF-8; false, out
// as it was, when the converter is missing or the bytes are not valid in it.
bool AppendConverted(const char* charset, std::string_view bytes, std::string& out);

// The same through the platform's converter, for any other character set
// (CharsetIconv.cpp).
bool AppendConvertedByPlatform(const char* charset, std::string_view bytes, std::string& out);

} // namespace Varno::Common::QRDecoder::Grid
