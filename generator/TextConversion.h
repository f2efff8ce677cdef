#pragma once
// UTF-8 <-> UTF-16 for the bindings (C API, command-line tool) and UTF-8 file
// names. Texts inside the generator are UTF-16; the outside world speaks UTF-8.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/strings/Utf16.h"

namespace QRCodeGenerator {

constexpr std::size_t kValidUtf8 = static_cast<std::size_t>(-1);

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
// Returns kValidUtf8 and fills result, or the byte offset of the first byte
// of the first invalid or truncated sequence (result is then unspecified).
std::size_t Utf8ToUtf16(std::string_view text, std::u16string& result);

// Lone surrogates, which UTF-8 cannot carry, become U+FFFD.
using Varno::Common::Strings::Utf16ToUtf8;

std::string PathToUtf8(const std::filesystem::path& path);
std::filesystem::path Utf8ToPath(std::string_view text);

} // namespace QRCodeGenerator
