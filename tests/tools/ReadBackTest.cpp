// The check behind --verify in-process: CheckReadBack on pictures the
// generator makes, and TextAsRead, the text a reader shows for a symbol, for
// each encoding and symbol option that changes it.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ReadBack.h"
#include "VerifiedPicture.h"
#include "encoder/Fnc1.h"
#include "generator/QCodeGenerator.h"

namespace {

using QRCodeGenerator::TQCodeGenerator;

std::vector<uint8_t> PictureOf(const TQCodeGenerator& generator, bool png) {
    Varno::Common::Streams::TMemoryStream stream;
    QRCodeGenerator::TStreamDestination destination(stream);
    png ? generator.SavePNG(destination) : generator.SaveBitmap(destination);
    const auto* bytes = static_cast<const uint8_t*>(stream.GetMemory());
    return std::vector<uint8_t>(bytes, bytes + stream.GetSize());
}

std::vector<uint8_t> PictureOf(const std::u16string& text, bool png = true) {
    TQCodeGenerator generator;
    generator.SetData(text);
    return PictureOf(generator, png);
}

// The message CheckReadBack raises, or "" when the picture passes.
std::string Failure(const std::vector<uint8_t>& picture, const std::string& text) {
    try {
        Tessera::Tool::CheckReadBack(picture, text);
        return "";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

TEST(ReadBack, APictureGivesBackExactlyItsText) {
    EXPECT_EQ(Failure(PictureOf(u"HELLO WORLD"), "HELLO WORLD"), "");
    EXPECT_EQ(Failure(PictureOf(u"HELLO WORLD", false), "HELLO WORLD"), "");
    // One letter off, at the same length; the texts shown as JSON strings.
    EXPECT_EQ(Failure(PictureOf(u"ABC"), "ABD"), "verify: read back \"ABC\" instead of \"ABD\"");
    EXPECT_EQ(Failure(PictureOf(u"line\nbreak"), "line break"),
              "verify: read back \"line\\nbreak\" instead of \"line break\"");
    // Long texts are told by where they part.
    const std::u16string longText(300, u'x');
    std::string other(300, 'x');
    other[123] = 'y';
    EXPECT_EQ(Failure(PictureOf(longText), other),
              "verify: read back a text of 300 bytes that differs from the line's 300 bytes at byte 123");
    EXPECT_EQ(Failure(PictureOf(longText), std::string(299, 'x')),
              "verify: read back a text of 300 bytes that differs from the line's 299 bytes at byte 299");
}

TEST(ReadBack, NoSymbolOrNoPicture) {
    TQCodeGenerator blank;
    blank.SetData(u"BLANK");
    blank.SetColor(0xFFFFFF); // white on white
    EXPECT_EQ(Failure(PictureOf(blank, true), "BLANK"), "verify: no symbol read back");
    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    const std::string junkFailure = Failure(junk, "x");
    EXPECT_EQ(junkFailure.rfind("verify: cannot read the picture back: Invalid image format.", 0), 0u) << junkFailure;
}

TEST(ReadBack, TheTextAReaderShows) {
    const struct {
        std::u16string Data;
        uint32_t Encoding;
        int32_t Fnc1;
        std::string Shown;
    } cases[] = {
        {u"HELLO world", 0, 0, "HELLO world"},
        {u"12-34 56", 1, 0, "123456"},                                 // numeric keeps the digits
        {u"Hello World", 2, 0, "H W"},                                 // alphanumeric, no lower case
        {u"a\u20acb\u00e9", 3, 0, "ab\xc3\xa9"},                       // ISO-8859-1 drops the euro sign
        {u"\u20ac \U0001F600", 4, 0, "\xe2\x82\xac \xf0\x9f\x98\x80"}, // UTF-8
        {u"\u20ac", 5, 0, "\xe2\x82\xac"},                             // the BOM is not shown
        {std::u16string(u"a\xD800"
                        "b",
                        3),
         4, 0,
         "a\xef\xbf\xbd"
         "b"}, // a lone surrogate as U+FFFD
        {u"12\u001d34%", 1, Varno::Common::QRCode::kFnc1Second,
         "12\x1d"
         "34%"}, // FNC1 data keeps its GS
    };
    for (const auto& c : cases) {
        TQCodeGenerator generator;
        generator.SetData(c.Data);
        generator.SetEncoding(c.Encoding);
        Varno::Common::QRCode::TSymbolOptions options;
        options.Fnc1 = c.Fnc1;
        generator.SetOptions(options);
        EXPECT_EQ(Tessera::Tool::TextAsRead(generator), c.Shown) << c.Shown;
    }
}

} // namespace
