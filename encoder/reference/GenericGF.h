#pragma once
// GF(2^m) arithmetic and immutable polynomials over such a field.
// A field owns every polynomial made on it: results are plain pointers that
// callers never free and that live until the field is destroyed. A null
// pointer is the "no polynomial" result (different fields, negative degree).
// A field and its polynomials belong to one thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "encoder/QRCodeTypes.h"

namespace Varno::Common::QRCode {

class TGenericGFPoly;

class TGenericGF {
public:
    // Stores the parameters only; the tables are built on first use.
    TGenericGF(int32_t primitive, int32_t size, int32_t b);
    ~TGenericGF();
    TGenericGF(const TGenericGF&) = delete;
    TGenericGF& operator=(const TGenericGF&) = delete;

    // x^8 + x^4 + x^3 + x^2 + 1 (0x011D), 256 elements, generator base 0.
    static std::unique_ptr<TGenericGF> CreateQRCodeField256();

    static int32_t AddOrSubtract(int32_t a, int32_t b) noexcept { return a ^ b; }
    int32_t Exp(int32_t a);     // alpha^a, a in 0 .. size - 1
    int32_t Inverse(int32_t a); // 0 for 0
    int32_t Multiply(int32_t a, int32_t b);
    TGenericGFPoly* GetZero();
    int32_t GetGeneratorBase() const noexcept { return FGeneratorBase; }
    int32_t GetSize() const noexcept { return FSize; }
    // Coefficient * x^degree; null for degree < 0, the zero polynomial for coefficient 0.
    TGenericGFPoly* BuildMonomial(int32_t degree, int32_t coefficient);
    // Number of polynomials made on this field so far (FZero and FOne included).
    size_t PolynomialCount() const noexcept { return FPolyList.size(); }

private:
    friend class TGenericGFPoly;
    void EnsureTables();
    void BuildTables();

    TIntegerArray FExpTable;
    TIntegerArray FLogTable;
    TGenericGFPoly* FZero = nullptr;
    TGenericGFPoly* FOne = nullptr;
    int32_t FSize;
    int32_t FPrimitive;
    int32_t FGeneratorBase;
    bool FInitialized = false;
    std::vector<std::unique_ptr<TGenericGFPoly>> FPolyList;
};

class TGenericGFPoly {
public:
    // Makes a polynomial on the field, which registers and owns it. Leading
    // zero coefficients are stripped; an all-zero array gives [0].
    static TGenericGFPoly* Create(TGenericGF& field, const TIntegerArray& coefficients);

    const TIntegerArray& Coefficients() const noexcept { return FCoefficients; }
    const TIntegerArray& GetCoefficients() const noexcept { return FCoefficients; }
    int32_t GetDegree() const noexcept { return static_cast<int32_t>(FCoefficients.size()) - 1; }
    bool IsZero() const noexcept { return FCoefficients[0] == 0; }
    int32_t GetCoefficient(int32_t degree) const noexcept {
        return FCoefficients[FCoefficients.size() - 1 - static_cast<size_t>(degree)];
    }
    TGenericGF* GetField() const noexcept { return FField; }

    TGenericGFPoly* AddOrSubtract(TGenericGFPoly* other);
    TGenericGFPoly* Multiply(TGenericGFPoly* other);
    TGenericGFPoly* MultiplyByMonomial(int32_t degree, int32_t coefficient);
    // Quotient, then remainder; empty for another field or a zero divisor.
    std::vector<TGenericGFPoly*> Divide(TGenericGFPoly* other);

private:
    TGenericGFPoly(TGenericGF* field, TIntegerArray coefficients)
        : FField(field), FCoefficients(std::move(coefficients)) {}

    TGenericGF* FField;
    TIntegerArray FCoefficients;
};

} // namespace Varno::Common::QRCode
