#include "encoder/EncodeToGrid.h"

#include "encoder/CodewordAssembly.h"
#include "encoder/Encoder.h"
#include "encoder/MicroQR.h"
#include "encoder/SymbolBuilder.h"

namespace Varno::Common::QRCode {
namespace {

// Runs the encoder at level L; the objects are freed on every path by their owners.
void EncodeLevelL(std::u16string_view text, TQRCodeEncoding encoding, TQRCode& code) {
    TErrorCorrectionLevel level;
    level.SetBits(1);
    TEncoder encoder;
    encoder.EncodeText(text, encoding, level, code);
}

} // namespace

void EncodeToGrid(std::u16string_view text, TQRCodeEncoding encoding, T2DBooleanArray& result) {
    TQRCode code;
    EncodeLevelL(text, encoding, code);
    const TByteMatrix* m = code.Matrix();
    if (m == nullptr) return;
    result.assign(static_cast<size_t>(m->Height()), std::vector<bool>(static_cast<size_t>(m->Width())));
    for (int32_t i = 0; i < m->Height(); ++i)
        for (int32_t j = 0; j < m->Width(); ++j) result[i][j] = m->Get(i, j) == 1;
}

T2DBooleanArray EncodeToGrid(std::u16string_view text, TQRCodeEncoding encoding) {
    T2DBooleanArray result;
    EncodeToGrid(text, encoding, result);
    return result;
}

void EncodeToGrid(std::u16string_view text, TQRCodeEncoding encoding, std::vector<uint8_t>& cells, int32_t& side) {
    TQRCode code;
    EncodeLevelL(text, encoding, code);
    TByteMatrix* m = code.Matrix();
    if (m == nullptr) return;
    side = m->Width();
    cells.swap(m->Cells());
}

// What TEncoder::EncodeText does at level L, its two stages without the
// record around them: nothing is allocated.
void EncodeToRows(std::u16string_view text, TQRCodeEncoding encoding, Fast::TBitGrid& rows, int32_t& side) {
    const TErrorCorrectionLevel level(1);
    Fast::TCodewordStream codewords;
    Fast::AssembleCodewords(text, encoding, level.Ordinal(), codewords);
    Fast::BuildBestRows(codewords.Stream, codewords.Version, level.Bits(), rows);
    side = 17 + 4 * codewords.Version;
}

// What TEncoder::EncodeText does under the options, without the record.
void EncodeToRows(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options,
                  Fast::TBitGrid& rows, int32_t& side, TSymbolInfo& info) {
    if (options.Micro != kMicroOff && Fast::EncodeMicroRows(text, encoding, options, rows, side, info)) return;
    Fast::TCodewordStream codewords;
    Fast::AssembleCodewords(text, encoding, options, codewords, info);
    const TErrorCorrectionLevel level(LevelFormatBits(info.Level));
    info.Mask = Fast::BuildBestRows(codewords.Stream, codewords.Version, level.Bits(), rows, options.Mask);
    side = 17 + 4 * codewords.Version;
}

void EncodeToGrid(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options,
                  std::vector<uint8_t>& cells, int32_t& side, TSymbolInfo* info) {
    if (info == nullptr && options == TSymbolOptions()) { // the system's own path
        EncodeToGrid(text, encoding, cells, side);
        return;
    }
    TSymbolInfo found;
    if (options.Micro != kMicroOff) {
        Fast::TBitGrid rows;
        if (Fast::EncodeMicroRows(text, encoding, options, rows, side, found)) {
            cells.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
            for (int32_t y = 0; y < side; ++y)
                for (int32_t x = 0; x < side; ++x) cells[static_cast<size_t>(y * side + x)] = rows.Get(x, y);
            if (info) *info = found;
            return;
        }
    }
    TQRCode code;
    TEncoder encoder;
    encoder.EncodeText(text, encoding, options, code, found);
    TByteMatrix* m = code.Matrix();
    side = m->Width();
    cells.swap(m->Cells());
    if (info) *info = found;
}

} // namespace Varno::Common::QRCode
