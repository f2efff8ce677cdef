#pragma once
// Array types shared by the encoder's classes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varno::Common::QRCode {

using TByteArray = std::vector<uint8_t>;
using TIntegerArray = std::vector<int32_t>;
// Rows of Booleans, each an array of its own; EncodeToGrid indexes it [X][Y].
using T2DBooleanArray = std::vector<std::vector<bool>>;

} // namespace Varno::Common::QRCode
