#pragma once
// The JSON line tessera-read prints for one file with --json: one object on
// one line, so that a run over many files is a stream of objects (what jq
// reads; jq -s makes them one array).
//
//   {"file": NAME, "symbols": [SYMBOL, ...]}
//   {"file": NAME, "error": MESSAGE}                 the file could not be read
//
//   SYMBOL: {"text": UTF-8 TEXT, "bytes": BASE64, "version": 1..40,
//            "level": "L"|"M"|"Q"|"H", "mask": 0..7, "segments": [SEGMENT, ...],
//            "structured_append": null | {"index", "total", "parity"},
//            "corners": [{"x", "y"} x 4], "mirrored": BOOL,
//            "light_on_dark": BOOL, "corrected_codewords": N}
//   SEGMENT: {"mode": "numeric"|"alphanumeric"|"byte"|"kanji"|"eci"|
//             "structured_append"|"fnc1_first"|"fnc1_second",
//             "character_count": N, "eci": N | null, "application_indicator": N,
//             "bytes": BASE64, "latin1_fallback": BOOL}
//   latin1_fallback: the segment's ECI names a character set this reader does
//   not know, or its bytes are not valid in it; the text shows them as ISO-8859-1.

#include <string>
#include <vector>

#include "decoder/QRDecoder.h"

namespace Tessera::Tool::Read {

// The line for a file that was read, without its line end.
std::string SymbolsJson(const std::string& file, const std::vector<Varno::Common::QRDecoder::TDecodedSymbol>& symbols);
// The line for a file that could not be read.
std::string ErrorJson(const std::string& file, const std::string& message);

// bytes in base64 (RFC 4648, with padding).
std::string Base64(const std::string& bytes);

} // namespace Tessera::Tool::Read
