#pragma once
// How tessera-read prints a symbol's text: on one line of its own, or as a
// JSON string. Both take any bytes; bytes that are not UTF-8 never reach the
// output as they are.

#include <string>
#include <string_view>

namespace Tessera::Tool::Read {

// text on one line, readable back without loss: '\\' as \\, line feed \n,
// carriage return \r, tab \t, the other C0 controls and DEL as \xHH, the C1
// controls (U+0080 .. U+009F) as \u00HH, U+2028 and U+2029 as \u2028 and
// \u2029, and each byte that is not part of a well-formed UTF-8 sequence as
// \xHH (80 .. FF, so never mistaken for a control character).
std::string OneLineText(std::string_view text);

// text as a JSON string with its quotes: '"' and '\\' escaped, control
// characters (C0, DEL, C1) and U+2028, U+2029 as \uXXXX (\n, \r, \t by
// name), and each byte that is not well-formed UTF-8 as U+FFFD.
std::string JsonString(std::string_view text);

} // namespace Tessera::Tool::Read
