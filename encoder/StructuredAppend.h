#pragma once
// Structured append: a text divided over 2 to 16 symbols of one version, each
// opening with the header 0011, its position (4 bits), the number of symbols
// less one (4 bits) and the parity of the whole message (8 bits: the XOR of
// every data byte, as the symbols carry them), then its part of the text as
// one segment in the mode of the whole text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "encoder/CodewordAssembly.h"
#include "encoder/Mode.h"
#include "encoder/QRCodeEncoding.h"
#include "encoder/SymbolOptions.h"

namespace Varno::Common::QRCode::Fast {

// How the text divides: its characters (numeric, alphanumeric) or bytes cut
// into Count runs as even as can be, the longer ones first.
struct TAppendPlan {
    TMode Mode = qmByte;
    int32_t Count = 0;
    int32_t Version = 0;
    int32_t Level = kLevelL;
    uint8_t Parity = 0;
    std::u16string Characters; // numeric and alphanumeric: the characters the mode carries
    std::string Bytes;         // byte mode: the data bytes
    int64_t Length() const noexcept {
        return Mode == qmByte ? static_cast<int64_t>(Bytes.size()) : static_cast<int64_t>(Characters.size());
    }
    int64_t PartStart(int32_t index) const noexcept {
        const int64_t n = Length(), base = n / Count, extra = n % Count;
        return index * base + (index < extra ? index : extra);
    }
};

// The failure of a text that gives no data (no digit under numeric, say).
inline constexpr char kNothingToDivide[] = "Structured append needs data: the text gives none to divide.";

// The division that options.AppendCount asks for (0: the fewest symbols of
// the fixed version, or of version 40 without one), with the version and
// level all symbols share. Raises EQRCodeError for a text too short to give
// every symbol a character or byte, one that 16 symbols cannot hold, and
// options it cannot combine with (optimal segments, the ECI header).
TAppendPlan PlanStructuredAppend(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options);

// The codewords of part options.AppendIndex; info as AssembleCodewords gives
// it, with AppendCount the number of symbols. Raises as above, and for an
// index beyond the last symbol.
void AssembleAppendPart(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options,
                        TCodewordStream& out, TSymbolInfo& info);

} // namespace Varno::Common::QRCode::Fast
