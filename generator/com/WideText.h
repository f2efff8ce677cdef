#pragma once
// UTF-8 <-> UTF-16 at the COM boundary: messages of the portable code are
// UTF-8, everything COM speaks is UTF-16.

#include <string>
#include <string_view>

namespace QRCodeGenerator::Com {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

} // namespace QRCodeGenerator::Com
