#pragma once
// The fast Reed-Solomon path of the encoder: a shift register over the QR
// field whose feedback products come from a table per generator degree,
// 256 rows of the generator's coefficients times every field element. Each
// degree's table is built once per process on first use (thread-safe) and is
// immutable afterwards, so any number of threads may encode at once. The
// codewords equal those of TReedSolomonEncoder's polynomial division.

#include <cstdint>

namespace Varno::Common::QRCode::Fast {

// ec receives ecBytes codewords: the remainder of data(x) * x^ecBytes divided
// by the generator of degree ecBytes (1 .. 255). data may be empty (n = 0).
void ComputeErrorCorrection(const uint8_t* data, int32_t n, int32_t ecBytes, uint8_t* ec);

} // namespace Varno::Common::QRCode::Fast
