// The fast mode choice against TEncoder::SelectMode, for every input encoding.

#include <gtest/gtest.h>

#include "tests/encoder/reference/ReferencePipeline.h"
#include "encoder/ModeChoice.h"

using namespace Varno::Common::QRCode;

// Holds the fast mode choice to the reference one: for each pairing of text and encoding number,
// both must return the same mode and leave the same value in their encoding argument.
TEST(FastModeChoice, EqualsSelectMode) {
    const std::u16string texts[] = {
        u"",
        u"0",
        u"0123456789",
        u"A",
        u"HELLO WORLD",
        u"AC-42",
        u"12AB",
        u" $%*+-./:",
        u"hello",
        u"Ab",
        u"a0",
        u"_",
        u"\u007F",
        u"\u00E9",
        u"\u00FF",
        u"\u0100",
        u"Ab\u20AC",
        u"9\u20AC",
        u"\U0001F600",
        u"A\xD800",
        u"0123x",
        u"ABC\u00E9",
        std::u16string(1, u'\0'),
        std::u16string(3000, u'7') + u"a",
    };
    const int32_t encodings[] = {qrAuto, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM, 6, 200, 255};
    for (const std::u16string& text : texts)
        for (int32_t e : encodings) {
            // Each call gets its own variable, both starting from e, so a change made by one
            // cannot hide or cause a difference in the other.
            TQRCodeEncoding step = static_cast<TQRCodeEncoding>(e), fast = static_cast<TQRCodeEncoding>(e);
            // A new TEncoder per pair keeps state from carrying over between pairs.
            const TMode expected = TEncoder().SelectMode(text, step);
            EXPECT_EQ(Fast::ChooseMode(text, fast), expected) << "encoding " << e << ", " << text.size() << " units";
            // Still checked when the modes differ, since EXPECT_EQ does not stop the test.
            EXPECT_EQ(fast, step) << "encoding " << e << ", " << text.size() << " units";
        }
}
