#pragma once
// What tessera-read does: each FILE read as a picture, its symbols decoded and
// printed to standard output, one line a symbol (or one JSON line a file).

#include <string>
#include <vector>

#include "ReadOptions.h"
#include "decoder/QRDecoder.h"

namespace Tessera::Tool::Read {

// Standard input, a pipe or a device is read whole before the picture is
// decoded (the picture readers seek); more than this is refused.
constexpr std::size_t kMaxStandardInputBytes = std::size_t{256} << 20;
constexpr const char* kMaxStandardInputDescription = "256 MiB";

// The symbols of one picture file ("-": standard input). Raises the reader's
// error (Varno::Common::Exception) for a file that cannot be opened or read,
// std::runtime_error "no picture was read" for one that gives no picture
// and "standard input holds more than 256 MiB" (or "the file ...") past that
// bound.
std::vector<Varno::Common::QRDecoder::TDecodedSymbol>
ReadPictureFile(const std::string& file, const Varno::Common::QRDecoder::TDecodeOptions& options);

// Reads every file of options in order and prints what it gave: a line for
// each symbol ("FILE: TEXT" when options.ShowFileNames()), or with --json the
// file's JSON line (SymbolJson.h). A file that gives no symbol or cannot be
// read is named on standard error ("tessera-read: FILE: MESSAGE") and the
// files after it are still read. Returns 0 when every file gave a symbol,
// else 1; raises std::runtime_error when standard output cannot be written.
int ReadPictures(const TReadOptions& options);

} // namespace Tessera::Tool::Read
