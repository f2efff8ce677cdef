#pragma once
// The decoder's symbols as the C API hands them out: one malloc'ed block
// (the result, its symbols, their segments, then every text and byte run,
// each zero-terminated), so that tessera_decode_result_free is one free().

#include <vector>

#include "decoder/QRDecoder.h"
#include "tessera.h"

namespace Tessera::CApi {

// Raises std::bad_alloc when the block cannot be had.
tessera_decode_result* PackDecodeResult(const std::vector<Varno::Common::QRDecoder::TDecodedSymbol>& symbols);

} // namespace Tessera::CApi
