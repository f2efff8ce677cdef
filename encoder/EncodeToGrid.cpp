/*
 * Runs the encoder on a text and hands the finished matrix out as nested vectors of bool or as
 * flat bytes. The level L overloads share EncodeLevelL, while the options overload drives the
 * encoder itself unless the options are the defaults and no info is wanted. Outputs are written
 * only after encoding returns, so an exception leaves the caller's variables as they were.
 */
#include "encoder/EncodeToGrid.h"

#include "encoder/Encoder.h"

namespace Varno::Common::QRCode {
namespace {

// Runs the encoder at level L; the objects are freed on every path by their owners.
void EncodeLevelL(std::u16string_view text, TQRCodeEncoding encoding, TQRCode& code) {
    TErrorCorrectionLevel level;
    // Format bits 1 mean level L (ordinal 0); a default-constructed level holds bits 0, which is
    // M.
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
    // The matrix is square, so sizing the outer vector by height and the inner by width fits
    // either axis order.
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
    // Swapping avoids a copy; the caller's former buffer goes into the local symbol and is
    // released with it.
    cells.swap(m->Cells());
}

void EncodeToGrid(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options,
                  std::vector<uint8_t>& cells, int32_t& side, TSymbolInfo* info) {
    // A caller that wants info needs the longer path even with default options, since only that
    // one fills it.
    if (info == nullptr && options == TSymbolOptions()) { // the system's own path
        EncodeToGrid(text, encoding, cells, side);
        return;
    }
    TQRCode code;
    TSymbolInfo found;
    TEncoder encoder;
    encoder.EncodeText(text, encoding, options, code, found);
    TByteMatrix* m = code.Matrix();
    side = m->Width();
    cells.swap(m->Cells());
    if (info) *info = found;
}

} // namespace Varno::Common::QRCode
