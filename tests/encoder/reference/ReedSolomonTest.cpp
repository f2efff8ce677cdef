// The QR field, polynomials over it, and TReedSolomonEncoder's generators and
// polynomial division.

#include <gtest/gtest.h>

#include "encoder/reference/GenericGF.h"
#include "encoder/reference/ReedSolomonEncoder.h"

using namespace Varno::Common::QRCode;

namespace {

// The tests climb from field arithmetic through polynomials to the generators built from them,
// checking against values small enough to work out by hand. Coefficients are listed from the
// highest degree down, and adding is XOR, so subtracting is the same operation. Polynomials are
// handled as plain pointers that the tests never delete, and each test keeps the field in scope
// while it uses them. Operations that have no result return null or an empty vector.
TIntegerArray Coefficients(TGenericGFPoly* p) { return p->GetCoefficients(); }

} // namespace

TEST(GaloisField, ArithmeticOfTheQRField) {
    auto f = TGenericGF::CreateQRCodeField256();
    // Each power doubles the last until 256 leaves the byte range and is reduced: 256 ^ 0x11D =
    // 29. The powers repeat after 255 steps, so alpha^254 is the inverse of 2.
    const int32_t powers[] = {1, 2, 4, 8, 16, 32, 64, 128, 29};
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(f->Exp(i), powers[i]) << "alpha^" << i;
    EXPECT_EQ(f->Exp(254), 142);
    EXPECT_EQ(f->Exp(255), 1);
    struct {
        int32_t a, b, product;
    } products[] = {{0x80, 2, 0x1D}, {7, 0, 0}, {0, 9, 0}, {2, 142, 1}, {1, 77, 77}};
    for (auto p : products) EXPECT_EQ(f->Multiply(p.a, p.b), p.product) << p.a << " * " << p.b;
    EXPECT_EQ(f->Inverse(1), 1);
    EXPECT_EQ(f->Inverse(2), 142);
    // Zero has no inverse; the call returns 0 instead of failing.
    EXPECT_EQ(f->Inverse(0), 0);
    for (int32_t a = 1; a < 256; ++a) ASSERT_EQ(f->Multiply(a, f->Inverse(a)), 1) << a;
    EXPECT_EQ(TGenericGF::AddOrSubtract(0x53, 0xCA), 0x53 ^ 0xCA);
}

TEST(GaloisField, TablesAreBuiltOnFirstUseOnly) {
    TGenericGF f(0x011D, 256, 0);
    EXPECT_EQ(f.PolynomialCount(), 0u);
    EXPECT_EQ(f.GetGeneratorBase(), 0);
    // The first multiplication triggers the setup, which also creates the two constant
    // polynomials.
    f.Multiply(3, 4);
    EXPECT_EQ(f.PolynomialCount(), 2u); // the zero and one polynomials
    EXPECT_TRUE(f.GetZero()->IsZero());
}

TEST(GaloisPolynomial, ConstructionStripsLeadingZerosAndCopies) {
    auto f = TGenericGF::CreateQRCodeField256();
    TIntegerArray source{0, 0, 5, 1};
    TGenericGFPoly* p = TGenericGFPoly::Create(*f, source);
    // Changing the source afterwards shows that the polynomial holds its own copy.
    source[2] = 99;
    EXPECT_EQ(Coefficients(p), (TIntegerArray{5, 1}));
    EXPECT_EQ(p->GetDegree(), 1);
    // GetCoefficient counts by degree, from the end of the list: {5, 1} is 5x + 1.
    EXPECT_EQ(p->GetCoefficient(0), 1);
    EXPECT_EQ(p->GetCoefficient(p->GetDegree()), 5);
    // One zero must survive the stripping, so the list is never empty and the degree is 0.
    TGenericGFPoly* zero = TGenericGFPoly::Create(*f, {0, 0});
    EXPECT_EQ(Coefficients(zero), (TIntegerArray{0}));
    EXPECT_EQ(zero->GetDegree(), 0);
    EXPECT_TRUE(zero->IsZero());
    EXPECT_EQ(Coefficients(TGenericGFPoly::Create(*f, {7})), (TIntegerArray{7}));
}

TEST(GaloisPolynomial, ArithmeticAndMissingResults) {
    auto f = TGenericGF::CreateQRCodeField256();
    TGenericGFPoly* a = TGenericGFPoly::Create(*f, {1, 1});
    TGenericGFPoly* b = TGenericGFPoly::Create(*f, {1, 2});
    TGenericGFPoly* product = a->Multiply(b);
    // (x + 1)(x + 2) = x^2 + 3x + 2, as 1 ^ 2 = 3.
    EXPECT_EQ(Coefficients(product), (TIntegerArray{1, 3, 2}));
    EXPECT_TRUE(a->AddOrSubtract(a)->IsZero());
    // Adding zero returns the other operand itself, so the pointers are equal.
    EXPECT_EQ(a->AddOrSubtract(f->GetZero()), a);
    EXPECT_EQ(f->GetZero()->AddOrSubtract(a), a);
    EXPECT_EQ(Coefficients(TGenericGFPoly::Create(*f, {1, 0, 5})->AddOrSubtract(b)), (TIntegerArray{1, 1, 7}));
    EXPECT_EQ(Coefficients(b->MultiplyByMonomial(2, 3)), (TIntegerArray{3, 6, 0, 0}));
    EXPECT_TRUE(b->Multiply(f->GetZero())->IsZero());

    // x^2 contains the divisor once, and XOR leaves 3x + 2 as the remainder.
    auto qr = TGenericGFPoly::Create(*f, {1, 0, 0})->Divide(product);
    ASSERT_EQ(qr.size(), 2u);
    EXPECT_EQ(Coefficients(qr[0]), (TIntegerArray{1}));
    EXPECT_EQ(Coefficients(qr[1]), (TIntegerArray{3, 2}));

    // The second field has the same parameters but is another object, and that alone makes its
    // polynomials incompatible.
    auto other = TGenericGF::CreateQRCodeField256();
    TGenericGFPoly* foreign = TGenericGFPoly::Create(*other, {1, 1});
    EXPECT_EQ(a->AddOrSubtract(foreign), nullptr);
    EXPECT_EQ(a->Multiply(foreign), nullptr);
    EXPECT_TRUE(a->Divide(foreign).empty());
    EXPECT_TRUE(a->Divide(f->GetZero()).empty());
    EXPECT_EQ(a->MultiplyByMonomial(-1, 1), nullptr);
    EXPECT_EQ(f->BuildMonomial(-1, 1), nullptr);
    EXPECT_EQ(f->BuildMonomial(3, 0), f->GetZero());
    EXPECT_EQ(Coefficients(f->BuildMonomial(2, 9)), (TIntegerArray{9, 0, 0}));
}

TEST(ReedSolomon, GeneratorPolynomialsAndTheirCache) {
    auto f = TGenericGF::CreateQRCodeField256();
    TReedSolomonEncoder rs(*f);
    // The cache starts with the degree 0 generator. Asking for degree 10 builds and keeps all
    // those between, so the later, smaller requests add nothing.
    EXPECT_EQ(rs.CachedGeneratorCount(), 1u);
    TGenericGFPoly* g10 = rs.BuildGenerator(10);
    EXPECT_EQ(rs.CachedGeneratorCount(), 11u);
    EXPECT_EQ(Coefficients(rs.BuildGenerator(7)), (TIntegerArray{1, 127, 122, 154, 164, 11, 68, 117}));
    EXPECT_EQ(rs.CachedGeneratorCount(), 11u);
    EXPECT_EQ(rs.BuildGenerator(10), g10);
    // The generator of degree 2 has the roots alpha^0 and alpha^1, hence (x + 1)(x + 2).
    EXPECT_EQ(Coefficients(rs.BuildGenerator(2)), (TIntegerArray{1, 3, 2}));
    EXPECT_EQ(Coefficients(rs.BuildGenerator(0)), (TIntegerArray{1}));
}

TEST(ReedSolomon, EncodeLeavesArraysWithoutRoomUnchanged) {
    auto f = TGenericGF::CreateQRCodeField256();
    TReedSolomonEncoder rs(*f);
    TIntegerArray a{5, 6, 7};
    rs.Encode(a, 0);
    EXPECT_EQ(a, (TIntegerArray{5, 6, 7}));
    // Three check values would fill the whole array and leave no data to compute them from.
    rs.Encode(a, 3);
    EXPECT_EQ(a, (TIntegerArray{5, 6, 7}));
}
