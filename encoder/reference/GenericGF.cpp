/*
 * Multiplies and inverts field elements through power and logarithm tables, and builds polynomial
 * arithmetic on top of that. The tables are made once, by the first operation that needs them. New
 * polynomials pass through TGenericGFPoly::Create, which normalises the coefficients and adds the
 * result to the field's list, so the list grows with each step of a long calculation. Coefficients
 * are stored from the highest degree down.
 */
#include "encoder/reference/GenericGF.h"

#include <algorithm>

namespace Varno::Common::QRCode {

TGenericGF::TGenericGF(int32_t primitive, int32_t size, int32_t b)
    : FSize(size), FPrimitive(primitive), FGeneratorBase(b) {}

// The polynomials are owned one by one through FPolyList, so each is freed exactly once.
TGenericGF::~TGenericGF() = default;

std::unique_ptr<TGenericGF> TGenericGF::CreateQRCodeField256() { return std::make_unique<TGenericGF>(0x011D, 256, 0); }

void TGenericGF::EnsureTables() {
    if (!FInitialized) BuildTables();
}

// FExpTable[i] becomes alpha^i, with alpha = 2. In the 256-element field 128 doubles to 256, which
// is reduced by 0x011D to 29. The mask FSize - 1 works only for a size that is a power of two.
void TGenericGF::BuildTables() {
    FExpTable.assign(static_cast<size_t>(FSize), 0);
    FLogTable.assign(static_cast<size_t>(FSize), 0);
    int32_t x = 1;
    for (int32_t i = 0; i < FSize; ++i) {
        FExpTable[i] = x;
        x <<= 1;
        if (x >= FSize) x = (x ^ FPrimitive) & (FSize - 1);
    }
    // Stops one short because the last power is 1 again; FLogTable[1] therefore stays 0.
    // FLogTable[0] has no meaning, and the callers handle 0 before they look it up.
    for (int32_t i = 0; i < FSize - 1; ++i) FLogTable[FExpTable[i]] = i;
    // Set before the two polynomials are made: their construction may ask for FZero.
    FInitialized = true;
    FZero = TGenericGFPoly::Create(*this, TIntegerArray{0});
    FOne = TGenericGFPoly::Create(*this, TIntegerArray{1});
}

int32_t TGenericGF::Exp(int32_t a) {
    EnsureTables();
    return FExpTable[a];
}

int32_t TGenericGF::Inverse(int32_t a) {
    EnsureTables();
    if (a == 0) return 0;
    // For a = 1 this reads the last entry, FSize - 1, which is why the power table has FSize
    // entries. In the 256-element field 2 has logarithm 1, and its inverse is entry 254, 142.
    return FExpTable[FSize - FLogTable[a] - 1];
}

int32_t TGenericGF::Multiply(int32_t a, int32_t b) {
    EnsureTables();
    if (a == 0 || b == 0) return 0;
    // Logarithms add modulo FSize - 1, the period of the powers: 2 * 128 gives 1 + 7 = 8, and
    // alpha^8 is 29.
    return FExpTable[(FLogTable[a] + FLogTable[b]) % (FSize - 1)];
}

TGenericGFPoly* TGenericGF::GetZero() {
    EnsureTables();
    return FZero;
}

TGenericGFPoly* TGenericGF::BuildMonomial(int32_t degree, int32_t coefficient) {
    EnsureTables();
    if (degree < 0) return nullptr;
    if (coefficient == 0) return FZero;
    TIntegerArray c(static_cast<size_t>(degree) + 1, 0);
    c[0] = coefficient;
    return TGenericGFPoly::Create(*this, c);
}

// Keeps the rule that the first coefficient is non-zero unless the polynomial is [0]; GetDegree
// and IsZero depend on it. [0, 0, 5, 1] becomes [5, 1].
TGenericGFPoly* TGenericGFPoly::Create(TGenericGF& field, const TIntegerArray& coefficients) {
    TIntegerArray kept;
    // A single coefficient is taken as it is, so BuildTables can make FZero here without asking
    // for FZero.
    if (coefficients.size() < 2 || coefficients[0] != 0) {
        kept = coefficients;
    } else {
        auto first = std::find_if(coefficients.begin() + 1, coefficients.end(), [](int32_t c) { return c != 0; });
        if (first == coefficients.end())
            kept = field.GetZero()->FCoefficients;
        else
            kept.assign(first, coefficients.end());
    }
    // The list may move its owning pointers as it grows, but the polynomials stay in place, so
    // pointers handed out earlier remain valid.
    field.FPolyList.push_back(std::unique_ptr<TGenericGFPoly>(new TGenericGFPoly(&field, std::move(kept))));
    return field.FPolyList.back().get();
}

// May return one of the two operands itself instead of a new polynomial when the other is zero.
TGenericGFPoly* TGenericGFPoly::AddOrSubtract(TGenericGFPoly* other) {
    if (other == nullptr || other->FField != FField) return nullptr;
    if (IsZero()) return other;
    if (other->IsZero()) return this;
    const TIntegerArray* larger = &other->FCoefficients;
    const TIntegerArray* smaller = &FCoefficients;
    if (smaller->size() > larger->size()) std::swap(larger, smaller);
    // The arrays are aligned at their low-degree ends: [1, 2, 3] plus [5] gives [1, 2, 6]. With
    // equal lengths the leading terms can cancel, and Create strips them.
    const size_t d = larger->size() - smaller->size();
    TIntegerArray sum(larger->size());
    for (size_t i = 0; i < d; ++i) sum[i] = (*larger)[i];
    for (size_t i = d; i < larger->size(); ++i) sum[i] = (*smaller)[i - d] ^ (*larger)[i];
    return Create(*FField, sum);
}

TGenericGFPoly* TGenericGFPoly::Multiply(TGenericGFPoly* other) {
    if (other == nullptr || other->FField != FField) return nullptr;
    if (IsZero() || other->IsZero()) return FField->GetZero();
    const TIntegerArray& a = FCoefficients;
    const TIntegerArray& b = other->FCoefficients;
    TIntegerArray product(a.size() + b.size() - 1, 0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j) product[i + j] ^= FField->Multiply(a[i], b[j]);
    return Create(*FField, product);
}

TGenericGFPoly* TGenericGFPoly::MultiplyByMonomial(int32_t degree, int32_t coefficient) {
    if (degree < 0) return nullptr;
    if (coefficient == 0) return FField->GetZero();
    // The extra zeros at the end raise the degree: [1, 2] times 3x^2 gives [3, 6, 0, 0].
    TIntegerArray product(FCoefficients.size() + static_cast<size_t>(degree), 0);
    for (size_t i = 0; i < FCoefficients.size(); ++i) product[i] = FField->Multiply(FCoefficients[i], coefficient);
    return Create(*FField, product);
}

// Long division: each round scales the divisor so that its leading term cancels that of the
// remainder. Dividing [1, 0, 0] by [1, 1] takes two rounds and gives quotient [1, 1] and remainder
// [1].
std::vector<TGenericGFPoly*> TGenericGFPoly::Divide(TGenericGFPoly* other) {
    if (other == nullptr || other->FField != FField || other->IsZero()) return {};
    TGenericGFPoly* quotient = FField->GetZero();
    TGenericGFPoly* remainder = this;
    const int32_t inverse = FField->Inverse(other->GetCoefficient(other->GetDegree()));
    // The zero test ends the loop for a constant divisor, where the zero remainder still has
    // degree 0, as the divisor does.
    while (remainder->GetDegree() >= other->GetDegree() && !remainder->IsZero()) {
        const int32_t diff = remainder->GetDegree() - other->GetDegree();
        const int32_t scale = FField->Multiply(remainder->GetCoefficient(remainder->GetDegree()), inverse);
        quotient = quotient->AddOrSubtract(FField->BuildMonomial(diff, scale));
        remainder = remainder->AddOrSubtract(other->MultiplyByMonomial(diff, scale));
    }
    return {quotient, remainder};
}

} // namespace Varno::Common::QRCode
