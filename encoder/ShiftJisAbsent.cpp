// Windows builds: no Kanji mode.

#include "encoder/ShiftJis.h"

namespace Varno::Common::QRCode::Fast {

int32_t KanjiValue(char16_t) { return -1; }

} // namespace Varno::Common::QRCode::Fast
