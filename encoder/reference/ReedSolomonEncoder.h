#pragma once
// Error-correction codewords of one block by polynomial division over a
// TGenericGF: the remainder of data(x) * x^ecBytes divided by the generator
// (x + alpha^b)(x + alpha^(b+1)) ... of degree ecBytes.

#include <cstdint>
#include <vector>

#include "encoder/reference/GenericGF.h"

namespace Varno::Common::QRCode {

class TReedSolomonEncoder {
public:
    explicit TReedSolomonEncoder(TGenericGF& field); // the field is not owned

    // Generator of that degree; the cache grows one degree at a time.
    TGenericGFPoly* BuildGenerator(int32_t degree);
    // toEncode: data codewords, then ecBytes free entries that receive the EC codewords.
    void Encode(TIntegerArray& toEncode, int32_t ecBytes);

    size_t CachedGeneratorCount() const noexcept { return FCachedGenerators.size(); }

private:
    TGenericGF* FField;
    std::vector<TGenericGFPoly*> FCachedGenerators; // not owning: the field owns them
};

} // namespace Varno::Common::QRCode
