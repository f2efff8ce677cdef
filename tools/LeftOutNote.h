#pragma once
// The note the tool gives when -e names a mode that cannot carry every
// character of the text: the generator leaves those characters out without a
// word (and still makes a symbol of the rest), the tool says how many and why.

#include <cstdint>
#include <optional>
#include <string>

namespace Tessera::Tool {

// "N of M characters left out: WHY" for text under encoding (0 to 5, as -e
// gives it); nothing when every character is kept. A character beyond U+FFFF
// counts once.
std::optional<std::string> LeftOutNote(const std::u16string& text, uint32_t encoding);

} // namespace Tessera::Tool
