#pragma once
// GS1 data in its bracketed form, "(01)09521234543213(10)ABC", to the
// element string an FNC1-in-first-position symbol carries: the AIs and their
// data concatenated, a group separator (U+001D) after each field of
// variable length that is not the last. Each AI is checked: assigned, its
// data's length within bounds, digits where it takes digits, characters of
// GS1's set 82 elsewhere, and the check digit of the identifiers that have one.

#include <string>
#include <string_view>

namespace Varno::Common::QRCode::Gs1 {

constexpr char16_t kGroupSeparator = 0x1D;

struct TElementString {
    std::u16string Text; // empty on error
    std::string Error;   // empty on success: otherwise which AI and what is wrong
};

// An AI's data runs up to the next '(' or the end.
TElementString ParseBracketed(std::string_view bracketed);

} // namespace Varno::Common::QRCode::Gs1
