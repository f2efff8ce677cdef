/*
 * Encode fills the tail of a block with its error-correction codewords, dividing by a generator
 * from BuildGenerator. Generators are cached on demand, so encoding changes the instance and
 * concurrent use needs a lock.
 */
#include "encoder/reference/ReedSolomonEncoder.h"

namespace Varno::Common::QRCode {

TReedSolomonEncoder::TReedSolomonEncoder(TGenericGF& field) : FField(&field) {
    // Index 0 holds the constant 1, so a generator's index equals its degree.
    FCachedGenerators.push_back(TGenericGFPoly::Create(field, TIntegerArray{1}));
}

TGenericGFPoly* TReedSolomonEncoder::BuildGenerator(int32_t degree) {
    const int32_t n = static_cast<int32_t>(FCachedGenerators.size());
    if (degree >= n) {
        TGenericGFPoly* last = FCachedGenerators.back();
        for (int32_t d = n; d <= degree; ++d) {
            TGenericGFPoly* factor =
                TGenericGFPoly::Create(*FField, TIntegerArray{1, FField->Exp(d - 1 + FField->GetGeneratorBase())});
            last = last->Multiply(factor);
            FCachedGenerators.push_back(last);
        }
    }
    return FCachedGenerators[static_cast<size_t>(degree)];
}

void TReedSolomonEncoder::Encode(TIntegerArray& toEncode, int32_t ecBytes) {
    if (ecBytes <= 0) return;
    const int32_t dataBytes = static_cast<int32_t>(toEncode.size()) - ecBytes;
    if (dataBytes <= 0) return;
    TGenericGFPoly* generator = BuildGenerator(ecBytes);
    TIntegerArray infoCoefficients(toEncode.begin(), toEncode.begin() + dataBytes);
    TGenericGFPoly* info = TGenericGFPoly::Create(*FField, infoCoefficients);
    info = info->MultiplyByMonomial(ecBytes, 1);
    TGenericGFPoly* remainder = info->Divide(generator)[1];
    const TIntegerArray& c = remainder->GetCoefficients();
    // A remainder with fewer than ecBytes coefficients lacks its highest terms, so zeros go in
    // front: with ecBytes 10 and 8 coefficients, two zeros keep the rest aligned to the end.
    const int32_t zeros = ecBytes - static_cast<int32_t>(c.size());
    for (int32_t i = 0; i < zeros; ++i) toEncode[dataBytes + i] = 0;
    for (size_t i = 0; i < c.size(); ++i) toEncode[dataBytes + zeros + static_cast<int32_t>(i)] = c[i];
}

} // namespace Varno::Common::QRCode
