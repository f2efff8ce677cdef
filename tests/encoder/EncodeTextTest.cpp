// EncodeText, the whole shipped encoding, against the step-by-step pipeline
// over random texts with fixed seeds.

#include <gtest/gtest.h>

#include <random>

#include "tests/encoder/reference/ReferencePipeline.h"
#include "foundation/core/Exception.h"

using namespace Varno::Common::QRCode;
using EncoderTests::ReferenceEncode;

namespace {

// Kinds 0 and 1 stay within digits and the 45 alphanumeric characters, kind 2 draws units 0 to
// 255, and any other kind mixes printable ASCII, units from 0x100 to 0xD7FF, surrogate pairs and
// single surrogates. The length counts loop steps, so a pair makes the text one unit longer than
// asked.
std::u16string RandomText(std::mt19937& rng, int32_t kind, size_t length) {
    static const std::u16string alnum = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    std::u16string t;
    for (size_t i = 0; i < length; ++i) {
        switch (kind) {
        case 0: t.push_back(static_cast<char16_t>(u'0' + rng() % 10)); break;
        case 1: t.push_back(alnum[rng() % alnum.size()]); break;
        case 2: t.push_back(static_cast<char16_t>(rng() % 256)); break;
        default: {
            const uint32_t r = rng() % 10;
            if (r < 5)
                t.push_back(static_cast<char16_t>(0x20 + rng() % 0x5F));
            else if (r < 8)
                t.push_back(static_cast<char16_t>(0x100 + rng() % 0xD700));
            else if (r < 9) {
                t.push_back(static_cast<char16_t>(0xD800 + rng() % 0x400));
                t.push_back(static_cast<char16_t>(0xDC00 + rng() % 0x400));
            } else
                t.push_back(static_cast<char16_t>(0xD800 + rng() % 0x800)); // lone surrogate
        }
        }
    }
    return t;
}

} // namespace

// EncodeText against the step-by-step pipeline: mode, version, mask and
// every cell, for random texts under every input encoding, across versions.
TEST(FastEncodeText, EqualsTheStepByStepPipeline) {
    // One generator feeds every draw below, so adding, dropping or reordering a length or an
    // encoding changes all later texts.
    std::mt19937 rng(31337);
    const TQRCodeEncoding encodings[] = {
        qrAuto, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM, static_cast<TQRCodeEncoding>(9)};
    const size_t lengths[] = {0, 1, 5, 17, 40, 90, 200, 420, 800, 1500};
    int32_t compared = 0;
    for (size_t length : lengths)
        for (TQRCodeEncoding encoding : encodings) {
            // Kind and encoding are drawn independently, so a text may hold characters its
            // encoding cannot take; kind 3 takes the default branch of RandomText.
            const int32_t kind = static_cast<int32_t>(rng() % 4);
            const std::u16string text = RandomText(rng, kind, length);
            SCOPED_TRACE(testing::Message()
                         << "length " << length << ", kind " << kind << ", encoding " << int(encoding));
            auto r = ReferenceEncode(text, encoding);
            TEncoder encoder;
            TQRCode code;
            // An empty reference result means the step-by-step pipeline refused the text.
            // EncodeText must then throw as well, and the case does not count as compared.
            if (!r) {
                EXPECT_THROW(encoder.EncodeText(text, encoding, TErrorCorrectionLevel(1), code),
                             Varno::Common::Exception);
                continue;
            }
            encoder.EncodeText(text, encoding, TErrorCorrectionLevel(1), code);
            // This one must stop the test, since the matrix is dereferenced below.
            ASSERT_NE(code.Matrix(), nullptr);
            EXPECT_FALSE(r->EncoderError);
            EXPECT_EQ(code.Mode(), r->Mode);
            EXPECT_EQ(code.Version(), r->Version);
            EXPECT_EQ(code.MaskPattern(), r->Mask);
            ASSERT_EQ(code.Matrix()->Cells(), r->Matrix->Cells());
            ++compared;
        }
    // Two large symbols, one in each of the modes that reach version 40 with the fewest characters.
    for (auto [kind, length] : {std::pair{0, size_t{7000}}, std::pair{2, size_t{2900}}}) {
        const std::u16string text = RandomText(rng, kind, length);
        auto r = ReferenceEncode(text, qrAuto);
        ASSERT_TRUE(r);
        TEncoder encoder;
        TQRCode code;
        encoder.EncodeText(text, qrAuto, TErrorCorrectionLevel(1), code);
        EXPECT_EQ(code.Version(), r->Version);
        EXPECT_EQ(code.MaskPattern(), r->Mask);
        ASSERT_EQ(code.Matrix()->Cells(), r->Matrix->Cells());
        ++compared;
    }
    // There are 10 lengths times 7 encodings plus 2 large texts, 72 at most. The bound keeps the
    // test from passing when both sides merely refuse most of the texts.
    EXPECT_GT(compared, 50);
}
