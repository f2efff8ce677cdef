// FNC1 headers and the group separator's form in each mode.

#include "encoder/Fnc1.h"

#include "encoder/AlphanumericTable.h"
#include "encoder/Mode.h"

namespace Varno::Common::QRCode::Fast {

// Changes only the alphanumeric value and leaves the bytes alone, so byte segments still carry
// 0x1D and 0x25. The one-byte test keeps out a longer character that merely begins with either
// value.
void MarkFnc1Characters(TPlanText& text) noexcept {
    const int8_t percent = static_cast<int8_t>(Detail::AlphanumericValueOf(u'%'));
    for (TPlanChar& c : text.Chars) {
        if (c.ByteCount == 1 && c.Bytes[0] == 0x1D)
            c.Alphanumeric = percent;
        else if (c.ByteCount == 1 && c.Bytes[0] == '%')
            c.Alphanumeric = -1;
    }
}

void WriteFnc1Header(int32_t fnc1, int32_t applicationIndicator, TCodewordWriter& writer) {
    if (fnc1 == kFnc1First) {
        writer.Put(static_cast<uint32_t>(ModeIndicator(qmFNC1FirstPosition)), 4);
    } else if (fnc1 == kFnc1Second) {
        writer.Put(static_cast<uint32_t>(ModeIndicator(qmFNC1SecondPosition)), 4);
        // Put ORs the whole value into its accumulator, so bits above the eighth would corrupt the
        // indicator written before it. The largest letter, 'z', gives 222 and fits.
        writer.Put(static_cast<uint32_t>(applicationIndicator & 0xFF), 8);
    }
}

} // namespace Varno::Common::QRCode::Fast
