// TEncoder::EncodeText: the whole encoding of one text. It produces what
// the steps of TEncoder (reference/Encoder*.cpp) produce in sequence (mode,
// segment, two-pass version choice, padding, blocks, interleaving, mask choice
// and final matrix) with code of its own: AssembleCodewords for the codeword
// stream, then BuildBestSymbol for the placement, the bit-parallel mask
// trials on cached layouts and the final matrix.

#include <memory>

#include "encoder/CodewordAssembly.h"
#include "encoder/Encoder.h"
#include "encoder/SymbolBuilder.h"

namespace Varno::Common::QRCode {

void TEncoder::EncodeText(std::u16string_view text, TQRCodeEncoding encoding, const TErrorCorrectionLevel& ecLevel,
                          TQRCode& output) {
    Fast::TCodewordStream codewords;
    Fast::AssembleCodewords(text, encoding, ecLevel.Ordinal(), codewords);
    const int32_t side = 17 + 4 * codewords.Version;
    auto matrix = std::make_unique<TByteMatrix>(side, side);
    const int32_t mask = Fast::BuildBestSymbol(codewords.Stream, codewords.Version, ecLevel.Bits(), *matrix);

    output.SetECLevel(ecLevel);
    output.SetMode(codewords.Mode);
    output.SetVersion(codewords.Version);
    output.SetMaskPattern(mask);
    output.SetMatrix(std::move(matrix));
}

void TEncoder::EncodeText(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options,
                          TQRCode& output, TSymbolInfo& info) {
    Fast::TCodewordStream codewords;
    Fast::AssembleCodewords(text, encoding, options, codewords, info);
    const int32_t side = 17 + 4 * codewords.Version;
    auto matrix = std::make_unique<TByteMatrix>(side, side);
    const TErrorCorrectionLevel level(LevelFormatBits(info.Level));
    info.Mask = Fast::BuildBestSymbol(codewords.Stream, codewords.Version, level.Bits(), *matrix, options.Mask);

    output.SetECLevel(level);
    output.SetMode(codewords.Mode);
    output.SetVersion(codewords.Version);
    output.SetMaskPattern(info.Mask);
    output.SetMatrix(std::move(matrix));
}

} // namespace Varno::Common::QRCode
