/*
 * Overwrites every cell with one byte, 255 marking them empty.
 */
#include "encoder/ByteMatrix.h"

#include <algorithm>

namespace Varno::Common::QRCode {

void TByteMatrix::Clear(uint8_t value) noexcept { std::fill(FCells.begin(), FCells.end(), value); }

} // namespace Varno::Common::QRCode
