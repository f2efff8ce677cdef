#pragma once
// GS1 application identifiers (GS1 General Specifications, section 3): the
// length and kind of each AI's data, and which AIs have a predefined length
// (no group separator after them in an element string).

#include <cstdint>
#include <string_view>

namespace Varno::Common::QRCode::Gs1 {

struct TIdentifier {
    std::string_view Pattern; // the AI's digits; 'n' stands for any digit (the decimal point of 310n ...)
    int32_t MinLength;        // of the data
    int32_t MaxLength;
    int32_t Digits;     // the data's first Digits characters are digits (MaxLength: all of it); the rest GS1's
                        // character set 82
    int32_t CheckDigit; // 0, or the length of the leading digits that end in a GS1 check digit
};

// The AI's entry, or nullptr for an AI GS1 has not assigned.
const TIdentifier* FindIdentifier(std::string_view ai) noexcept;

// The AIs whose first two digits are in GS1's predefined-length table: their
// field ends by its length, never by a group separator.
bool HasPredefinedLength(std::string_view ai) noexcept;

// GS1's check digit (modulo 10, weights 3 and 1 from the right) of the digits.
int32_t CheckDigitOf(std::string_view digits) noexcept;

// A character of GS1's character set 82 (the subset of ISO/IEC 646 AIs' data may carry).
bool IsSet82(char c) noexcept;

} // namespace Varno::Common::QRCode::Gs1
