// Reading symbols back through the C API: the generator's own PNG and BMP
// pictures from memory, files and callers' streams, pixel buffers of every
// format and stride, the options, every field of the result (the ISO-8859-1
// fallback of a segment from a symbol kept as text), and the failures a
// caller can cause (ASan checks that every result is freed).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CApiTestSupport.h"
#include "ModuleRows.h"
#include "ScratchFolder.h"
#include "tessera.h"

namespace {

using CApiTest::SavedPicture;
using CApiTest::TDecoded;
using CApiTest::TGenerator;

// No test here sets a quiet zone, so this must equal the one TGenerator starts with. The symbol's
// side and the expected corners are worked out from it.
constexpr int32_t kQuietZone = 4;
constexpr int32_t kScale = 4; // pixels per module in every picture made here

// The assertion returns from this helper only, so after a failure the caller carries on with the
// generator as it was.
void SetText(tessera_generator* g, const std::string& text) {
    ASSERT_EQ(tessera_set_data_utf8(g, text.data(), text.size()), TESSERA_OK) << tessera_error_description();
}

// The symbol's side in modules, quiet zone left out.
int32_t SymbolSide(tessera_generator* g) {
    // The matrix includes the quiet zone on both sides: 29 rows give a symbol of 29 - 8 = 21
    // modules.
    int32_t rows = 0;
    CApiTest::Matrix(g, &rows);
    return rows - 2 * kQuietZone;
}

// The picture size at which every module is kScale pixels.
void SetWholeModules(tessera_generator* g) {
    // A 21-module symbol gives (21 + 8) * 4 = 116 pixels. The side depends on the text and the
    // settings, so this has to come after them.
    ASSERT_EQ(tessera_set_size(g, (SymbolSide(g) + 2 * kQuietZone) * kScale), TESSERA_OK);
}

// Takes the length from the caller, so zero bytes inside the data are kept instead of ending the
// string.
std::string Bytes(const uint8_t* bytes, size_t length) { return {reinterpret_cast<const char*>(bytes), length}; }

// The one symbol a picture must give, with the generator's own version,
// level and mask; null (and a failure) when there is not exactly one.
const tessera_decoded_symbol* OnlySymbol(const TDecoded& decoded, tessera_generator* g) {
    // A call that failed leaves no result to look into, so this comes before the first use of the
    // arrow. The pointer returned at the end belongs to decoded and is valid only while decoded
    // keeps its result.
    if (!decoded.R) {
        ADD_FAILURE() << "no result: " << tessera_error_description();
        return nullptr;
    }
    if (decoded->count != 1) {
        ADD_FAILURE() << decoded->count << " symbols";
        return nullptr;
    }
    // The expected values are asked of the generator now, so its settings must still be those the
    // picture was drawn with.
    tessera_symbol_info info{};
    EXPECT_EQ(tessera_get_symbol_info(g, &info), TESSERA_OK);
    const tessera_decoded_symbol& s = decoded->symbols[0];
    EXPECT_EQ(s.version, info.version);
    EXPECT_EQ(s.level, info.level);
    EXPECT_EQ(s.mask, info.mask);
    // The lengths leave out a closing zero byte, which must be there all the same so that C
    // callers can use the text as a string.
    EXPECT_EQ(s.text[s.text_length], '\0');
    EXPECT_EQ(s.bytes[s.bytes_length], '\0');
    return &s;
}

void ExpectText(const tessera_decoded_symbol* symbol, const std::string& text) {
    // Null is passed over without a word because OnlySymbol has already recorded the failure; its
    // result can thus be handed straight in.
    if (symbol) {
        EXPECT_EQ(std::string(symbol->text, symbol->text_length), text);
    }
}

using TSave = int32_t (*)(tessera_generator*, const tessera_stream*);

// The generator's picture at kScale pixels a module, read back from memory.
const tessera_decoded_symbol* ReadBack(tessera_generator* g, TDecoded& decoded, TSave save = tessera_save_png_stream) {
    // Sizing comes before saving, so that module edges fall on whole pixels. The size stays set on
    // the generator afterwards.
    SetWholeModules(g);
    const std::vector<uint8_t> picture = SavedPicture(g, save);
    // A failed decode is recorded here and then turned into null by OnlySymbol, so callers test
    // the pointer before they use it.
    EXPECT_EQ(tessera_decode_memory(picture.data(), picture.size(), nullptr, decoded.Out()), TESSERA_OK);
    return OnlySymbol(decoded, g);
}

// ---- what a symbol holds, through the generator's PNG in memory ----

struct TSegmentSeen {
    // One of the TESSERA_MODE values; headers such as ECI are segments of their own and stand
    // before the data they govern.
    int32_t Mode;
    // Counts characters in the segment's own mode, not bytes: three kanji count 3 but take 6
    // bytes, and an ECI header counts 0.
    int32_t Count;
    // The ECI number in force, on the header and on the byte data behind it alike; -1 where there
    // is none.
    int32_t Eci;
    std::string Bytes;
    // Has a default so that the tables can leave it out; 1 marks a segment whose text was shown as
    // ISO-8859-1 for want of a known character set.
    int32_t Latin1Fallback = 0;
};

void ExpectSegments(const tessera_decoded_symbol& s, const std::vector<TSegmentSeen>& expected) {
    // Fatal, because the loop indexes both lists by the expected size and would otherwise run past
    // a shorter result.
    ASSERT_EQ(s.segment_count, static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const tessera_decoded_segment& got = s.segments[i];
        const TSegmentSeen& want = expected[i];
        EXPECT_EQ(got.mode, want.Mode) << "segment " << i;
        EXPECT_EQ(got.count, want.Count) << "segment " << i;
        EXPECT_EQ(got.eci, want.Eci) << "segment " << i;
        EXPECT_EQ(Bytes(got.bytes, got.length), want.Bytes) << "segment " << i;
        EXPECT_EQ(got.bytes[got.length], '\0');
        EXPECT_EQ(got.latin1_fallback, want.Latin1Fallback) << "segment " << i;
    }
}

// One row of the content test: what is set on a generator, and the text, raw bytes and segments
// that must come back. ExpectedText is UTF-8 whatever the symbol's encoding, while ExpectedBytes
// holds the bytes as encoded.
struct TContentCase {
    const char* Name;
    std::string Text; // UTF-8, as set on the generator
    int32_t Encoding;
    // Runs after the encoding is set and before the text, so it can rely on the first but not on
    // the second.
    void (*Configure)(tessera_generator*); // the settings beyond the text
    std::string ExpectedText;
    std::string ExpectedBytes;
    std::vector<TSegmentSeen> ExpectedSegments;
};

void NoSettings(tessera_generator*) {}
void EciHeader(tessera_generator* g) { ASSERT_EQ(tessera_set_eci(g, 1), TESSERA_OK); }
// ECI is switched on here although the expected segments show none: a symbol with kanji segments
// alone has no byte data for a header to describe.
void KanjiSegments(tessera_generator* g) {
    ASSERT_EQ(tessera_set_eci(g, 1), TESSERA_OK);
    ASSERT_EQ(tessera_set_segments(g, TESSERA_SEGMENTS_OPTIMAL), TESSERA_OK);
}
void LevelHVersion7Mask5(tessera_generator* g) {
    ASSERT_EQ(tessera_set_error_correction(g, TESSERA_LEVEL_H), TESSERA_OK);
    ASSERT_EQ(tessera_set_fixed_version(g, 7), TESSERA_OK); // version 7 and above carry version information
    ASSERT_EQ(tessera_set_mask(g, 5), TESSERA_OK);
}

// The literal is split before the e because e is a hexadecimal digit and would be taken into the
// escape before it. The text is 5 characters but 7 bytes in UTF-8.
const std::string kLatin = "Gr\xC3\xBC\xC3\x9F"
                           "e";                                      // "Grüße"
// A space and a three-byte character, 4 bytes in all. Behind kLatin that makes 7 + 4 = 11 bytes,
// or 14 with the 3 bytes of the byte order mark, which are the counts in the table.
const std::string kEuro = " \xE2\x82\xAC";                           // " €"
const std::string kNihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"; // 日本語
// The same three characters in Shift JIS at two bytes each, the form in which kanji mode gives its
// data back.
const std::string kNihongoSjis = "\x93\xFA\x96\x7B\x8C\xEA";

// The rows differ in where text and bytes part: ISO-8859-1 bytes become longer as UTF-8 text, the
// byte order mark stays in the bytes but not in the text, and kanji come back as Shift JIS bytes.
// For plain digits and capitals the two are equal.
const TContentCase kContentCases[] = {
    {"Alphanumeric",
     "HELLO WORLD",
     TESSERA_ENCODING_AUTO,
     NoSettings,
     "HELLO WORLD",
     "HELLO WORLD",
     {{TESSERA_MODE_ALPHANUMERIC, 11, -1, "HELLO WORLD"}}},
    {"Numeric",
     "31415926535897932384",
     TESSERA_ENCODING_AUTO,
     NoSettings,
     "31415926535897932384",
     "31415926535897932384",
     {{TESSERA_MODE_NUMERIC, 20, -1, "31415926535897932384"}}},
    {"Latin1BytesReadAsUtf8Text",
     kLatin,
     TESSERA_ENCODING_ISO_8859_1,
     NoSettings,
     kLatin,
     "Gr\xFC\xDF"
     "e",
     {{TESSERA_MODE_BYTE, 5, -1,
       "Gr\xFC\xDF"
       "e"}}},
    {"Utf8BehindTheByteOrderMark",
     kLatin + kEuro,
     TESSERA_ENCODING_UTF8_BOM,
     NoSettings,
     kLatin + kEuro,
     "\xEF\xBB\xBF" + kLatin + kEuro,
     {{TESSERA_MODE_BYTE, 14, -1, "\xEF\xBB\xBF" + kLatin + kEuro}}},
    {"Utf8UnderItsEci",
     kLatin + kEuro,
     TESSERA_ENCODING_UTF8,
     EciHeader,
     kLatin + kEuro,
     kLatin + kEuro,
     {{TESSERA_MODE_ECI, 0, 26, ""}, {TESSERA_MODE_BYTE, 11, 26, kLatin + kEuro}}},
    {"KanjiAsShiftJis",
     kNihongo,
     TESSERA_ENCODING_UTF8,
     KanjiSegments,
     kNihongo,
     kNihongoSjis,
     {{TESSERA_MODE_KANJI, 3, -1, kNihongoSjis}}}, // no byte data: no ECI header
    {"LevelHVersion7Mask5",
     "VERSION 7",
     TESSERA_ENCODING_AUTO,
     LevelHVersion7Mask5,
     "VERSION 7",
     "VERSION 7",
     {{TESSERA_MODE_ALPHANUMERIC, 9, -1, "VERSION 7"}}},
};

// Lets gtest show the row's name where it would otherwise print the structure's raw bytes.
void PrintTo(const TContentCase& c, std::ostream* out) { *out << c.Name; }

class CApiDecodeContent : public testing::TestWithParam<TContentCase> {};

TEST_P(CApiDecodeContent, EveryFieldOfTheSymbolFromItsPng) {
    const TContentCase& c = GetParam();
    TGenerator g;
    ASSERT_EQ(tessera_set_encoding(g, c.Encoding), TESSERA_OK);
    c.Configure(g);
    SetText(g, c.Text);
    TDecoded decoded;
    const tessera_decoded_symbol* found = ReadBack(g, decoded);
    // Fatal, since found is dereferenced on the next line; the reason has already been reported by
    // OnlySymbol.
    ASSERT_NE(found, nullptr);
    const tessera_decoded_symbol& s = *found;
    EXPECT_EQ(std::string(s.text, s.text_length), c.ExpectedText);
    EXPECT_EQ(Bytes(s.bytes, s.bytes_length), c.ExpectedBytes);
    ExpectSegments(s, c.ExpectedSegments);
    EXPECT_EQ(s.mirrored, 0);
    EXPECT_EQ(s.light_on_dark, 0);
    EXPECT_EQ(s.corrected_codewords, 0); // a clean picture needs no correction
    EXPECT_EQ(s.structured_append.present, 0);
}

// The row's name becomes part of the test's name unchanged, so a new row needs a unique name made
// of letters and digits, without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Symbols, CApiDecodeContent, testing::ValuesIn(kContentCases),
                         [](const testing::TestParamInfo<TContentCase>& info) { return info.param.Name; });

TEST(CApiDecode, BytesWithZerosKeepTheirLength) {
    TGenerator g;
    // The second unit is zero, so the data can only arrive whole if the count of 4 is used and
    // nothing stops at a terminator.
    const uint16_t units[] = {'A', 0, 'B', 0xFF};
    ASSERT_EQ(tessera_set_encoding(g, TESSERA_ENCODING_ISO_8859_1), TESSERA_OK);
    ASSERT_EQ(tessera_set_data_utf16(g, units, 4), TESSERA_OK);
    TDecoded decoded;
    const tessera_decoded_symbol* found = ReadBack(g, decoded);
    ASSERT_NE(found, nullptr);
    const tessera_decoded_symbol& s = *found;
    // The explicit lengths are needed here too, because a string built from the literal alone
    // would end after the A. The bytes are 4 and the text 5, as 0xFF becomes the two bytes C3 BF.
    EXPECT_EQ(Bytes(s.bytes, s.bytes_length), std::string("A\0B\xFF", 4));
    EXPECT_EQ(std::string(s.text, s.text_length), std::string("A\0B\xC3\xBF", 5)); // ISO-8859-1 to UTF-8
}

void Gs1Data(tessera_generator* g) {
    // The parentheses mark the application identifiers and are not encoded: 01, the 14 digits, 10
    // and ABC come back joined as one text.
    const std::string gs1 = "(01)09521234543213(10)ABC";
    ASSERT_EQ(tessera_set_data_gs1(g, gs1.data(), gs1.size()), TESSERA_OK);
}
void Fnc1SecondA(tessera_generator* g) {
    ASSERT_EQ(tessera_set_fnc1(g, TESSERA_FNC1_SECOND), TESSERA_OK);
    // In the second FNC1 position a letter is stored as its ASCII value plus 100, so a becomes 97
    // + 100 = 197. The reader must give back that stored number and not the letter.
    ASSERT_EQ(tessera_set_application_indicator(g, 'a' + 100), TESSERA_OK);
    SetText(g, "AB12");
}

TEST(CApiDecode, HeadersOfFnc1AndStructuredAppend) {
    struct TFnc1Case {
        // Unlike in the content table, this function sets the data too, because GS1 text goes in
        // through a call of its own.
        void (*Configure)(tessera_generator*);
        int32_t Mode;
        int32_t ApplicationIndicator;
        const char* Text;
    };
    for (const TFnc1Case& c : {TFnc1Case{Gs1Data, TESSERA_MODE_FNC1_FIRST, 0, "010952123454321310ABC"},
                               TFnc1Case{Fnc1SecondA, TESSERA_MODE_FNC1_SECOND, 'a' + 100, "AB12"}}) {
        SCOPED_TRACE(c.Text);
        TGenerator g;
        c.Configure(g);
        TDecoded decoded;
        const tessera_decoded_symbol* found = ReadBack(g, decoded);
        ASSERT_NE(found, nullptr);
        // The FNC1 header comes first and at least one data segment follows; the header is then
        // read at index 0. It adds nothing to the text compared below.
        ASSERT_GE(found->segment_count, 2);
        EXPECT_EQ(found->segments[0].mode, c.Mode);
        EXPECT_EQ(found->segments[0].application_indicator, c.ApplicationIndicator);
        ExpectText(found, c.Text);
    }
    const std::string message = "STRUCTURED APPEND OVER 3 PARTS"; // 30 characters, 10 in each
    int32_t parity = 0;
    // The parity is the exclusive or of all bytes of the whole message, not of one part, so the
    // three symbols must carry the same value. A reader can tell by it that they belong together.
    for (const char c : message) parity ^= static_cast<unsigned char>(c);
    for (int32_t index = 0; index < 3; ++index) {
        TGenerator g;
        // The generator is given the whole message in each round; choosing a part makes it encode
        // that share only.
        SetText(g, message);
        ASSERT_EQ(tessera_set_structured_append_part(g, 3, index), TESSERA_OK);
        TDecoded decoded;
        const tessera_decoded_symbol* found = ReadBack(g, decoded);
        ASSERT_NE(found, nullptr);
        const tessera_decoded_symbol& s = *found;
        EXPECT_EQ(s.structured_append.present, 1);
        EXPECT_EQ(s.structured_append.index, index);
        EXPECT_EQ(s.structured_append.total, 3);
        EXPECT_EQ(s.structured_append.parity, parity);
        ASSERT_GE(s.segment_count, 2);
        EXPECT_EQ(s.segments[0].mode, TESSERA_MODE_STRUCTURED_APPEND);
        // The index counts from 0: part 1 holds characters 10 to 19, and the three parts joined
        // give the message again.
        EXPECT_EQ(Bytes(s.bytes, s.bytes_length), message.substr(static_cast<size_t>(index) * 10, 10));
    }
}

// The corners in the order of the header, at the symbol's edges: the quiet
// zone is kQuietZone modules of kScale pixels.
TEST(CApiDecode, CornersOfAnUprightSymbol) {
    TGenerator g;
    SetText(g, "CORNERS");
    TDecoded decoded;
    // Saved as a bitmap, so that the reader's BMP path gives corners too, while most tests here go
    // through PNG.
    const tessera_decoded_symbol* found = ReadBack(g, decoded, tessera_save_bitmap_stream);
    ASSERT_NE(found, nullptr);
    const tessera_decoded_symbol& s = *found;
    // For a 21-module symbol near is 4 * 4 = 16 and far is (4 + 21) * 4 = 100 pixels.
    const double near = kQuietZone * kScale, far = (kQuietZone + SymbolSide(g)) * kScale;
    // Clockwise from the top left. One pixel of tolerance is allowed, a quarter of a module.
    const tessera_point expected[4] = {{near, near}, {far, near}, {far, far}, {near, far}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(s.corners[i].x, expected[i].x, 1.0) << "corner " << i;
        EXPECT_NEAR(s.corners[i].y, expected[i].y, 1.0) << "corner " << i;
    }
}

// ---- files and streams ----

TEST(CApiDecode, FilesOfBothKindsAndFilesThatAreNoPicture) {
    TesseraTest::TScratchFolder folder;
    TGenerator g;
    SetText(g, "FROM A FILE");
    const std::string png = (folder / "symbol.png").string(), bmp = (folder / "symbol.bmp").string();
    // No size is set here, so these files have the generator's own picture size and not kScale
    // pixels a module.
    ASSERT_EQ(tessera_save_png_file(g, png.c_str()), TESSERA_OK);
    ASSERT_EQ(tessera_save_bitmap_file(g, bmp.c_str()), TESSERA_OK);
    for (const std::string& path : {png, bmp}) {
        TDecoded decoded;
        ASSERT_EQ(tessera_decode_file(path.c_str(), nullptr, decoded.Out()), TESSERA_OK) << tessera_error_description();
        ExpectText(OnlySymbol(decoded, g), "FROM A FILE");
    }

    // An address that is no decode result, used as a marker. A failing call must leave it alone;
    // starting from null could not tell an untouched pointer from one reset to null. It is
    // compared but never followed or freed.
    tessera_decode_result* untouched = reinterpret_cast<tessera_decode_result*>(&folder);
    const std::string missing = (folder / "missing.png").string();
    EXPECT_EQ(tessera_decode_file(missing.c_str(), nullptr, &untouched), TESSERA_E_UNEXPECTED);
    // Only the start of the message is fixed here, as the rest can depend on the path and the
    // system.
    EXPECT_NE(std::string(tessera_error_description()).find("Cannot open file"), std::string::npos)
        << tessera_error_description();
    const std::string tiny = (folder / "tiny.png").string();
    // The temporary stream closes at the end of the statement, so the byte is on disk before the
    // file is decoded. A length of one also checks the singular in the message.
    std::ofstream(tiny, std::ios::binary) << "P";
    EXPECT_EQ(tessera_decode_file(tiny.c_str(), nullptr, &untouched), TESSERA_E_UNEXPECTED);
    EXPECT_STREQ(tessera_error_description(), ("No picture was read from \"" + tiny + "\" (1 byte).").c_str());
    EXPECT_EQ(untouched, reinterpret_cast<tessera_decode_result*>(&folder));
}

// A picture in memory behind the stream callbacks, given out in pieces of
// at most Chunk bytes.
struct TSource {
    std::vector<uint8_t> Data;
    // Where the next read begins. A seek may put it past the end, so Read has to bound it before
    // using it.
    size_t Position = 0;
    // Far less than a picture, so a reader that takes one short read for the end of the data gets
    // a broken file.
    size_t Chunk = 7;
    bool FailReads = false;
    // Counts calls of Seek, failed ones included, to show whether the reader used the callback at
    // all.
    int Seeks = 0;

    // Gives the number of bytes copied, 0 at the end and -1 for a failure. With 20 bytes left and
    // a chunk of 7, the calls return 7, 7, 6 and then 0.
    static int64_t Read(void* context, void* buffer, size_t count) {
        auto& source = *static_cast<TSource*>(context);
        if (source.FailReads) return -1;
        // The position is bounded by the size before the subtraction; beyond the end the unsigned
        // difference would otherwise wrap round to a huge count.
        const size_t n =
            std::min({count, source.Chunk, source.Data.size() - std::min(source.Position, source.Data.size())});
        // With nothing to copy the source pointer may be null or lie past the end, which memcpy
        // does not allow even for a length of 0.
        if (n) std::memcpy(buffer, source.Data.data() + source.Position, n);
        source.Position += n;
        return static_cast<int64_t>(n);
    }
    // Origins 0, 1 and 2 count from the start, the current position and the end, as in fseek. Zero
    // means success.
    static int Seek(void* context, int64_t offset, int origin, int64_t* position) {
        auto& source = *static_cast<TSource*>(context);
        ++source.Seeks;
        const int64_t base = origin == 0   ? 0
                             : origin == 1 ? static_cast<int64_t>(source.Position)
                                           : static_cast<int64_t>(source.Data.size());
        // A target before the start is refused with nothing changed. One past the end is accepted,
        // and the next read then returns 0.
        if (base + offset < 0) return 1;
        source.Position = static_cast<size_t>(base + offset);
        *position = base + offset;
        return 0;
    }
};

TEST(CApiDecode, StreamsWithAndWithoutSeekFromTheirPosition) {
    TGenerator g;
    SetText(g, "FROM A STREAM");
    const std::vector<uint8_t> png = SavedPicture(g, tessera_save_png_stream);
    for (const bool seekable : {true, false}) {
        SCOPED_TRACE(seekable ? "with seek" : "without seek");
        TSource source;
        source.Data.resize(4 + png.size()); // "JUNK" before the picture: the stream starts where it stands
        std::memcpy(source.Data.data(), "JUNK", 4);
        std::copy(png.begin(), png.end(), source.Data.begin() + 4);
        // Standing at byte 4, a reader that went back to byte 0 would meet JUNK instead of a PNG
        // signature and fail.
        source.Position = 4;
        // The last two callbacks, seek and size, may be null; the size is left out in both rounds,
        // so the reader must manage without it.
        const tessera_input_stream stream{&source, &TSource::Read, seekable ? &TSource::Seek : nullptr, nullptr};
        TDecoded decoded;
        ASSERT_EQ(tessera_decode_stream(&stream, nullptr, decoded.Out()), TESSERA_OK) << tessera_error_description();
        ExpectText(OnlySymbol(decoded, g), "FROM A STREAM");
        // A seek callback that is given has to be used; without one the counter cannot move, and
        // the picture has to be read straight through.
        EXPECT_EQ(source.Seeks > 0, seekable);
    }
}

TEST(CApiDecode, StreamsThatFailOrAreNoPicture) {
    TGenerator g;
    SetText(g, "X");
    const std::vector<uint8_t> png = SavedPicture(g, tessera_save_png_stream);
    tessera_decode_result* untouched = nullptr;
    for (const bool seekable : {true, false}) {
        SCOPED_TRACE(seekable ? "with seek" : "without seek");
        TSource source{png};
        // The data is a good picture, so the failure can only come from the read callback
        // returning -1.
        source.FailReads = true;
        const tessera_input_stream stream{&source, &TSource::Read, seekable ? &TSource::Seek : nullptr, nullptr};
        EXPECT_EQ(tessera_decode_stream(&stream, nullptr, &untouched), TESSERA_E_UNEXPECTED);
        EXPECT_STREQ(tessera_error_description(), "The caller's stream failed to read.");

        // A source without data: the first read already returns 0. That is not a failed read, and
        // the message differs from the one above.
        TSource empty;
        const tessera_input_stream nothing{&empty, &TSource::Read, seekable ? &TSource::Seek : nullptr, nullptr};
        EXPECT_EQ(tessera_decode_stream(&nothing, nullptr, &untouched), TESSERA_E_UNEXPECTED);
        // The two ways of reading word this differently: the byte count is given only where the
        // stream cannot seek.
        EXPECT_STREQ(tessera_error_description(), seekable ? "No picture was read from the caller's stream."
                                                           : "No picture was read from the caller's stream (0 bytes).");
    }
    // A size and a seek that fail, and a read that claims more than it was asked.
    TSource source{png};
    const auto failingSize = [](void*, int64_t*) { return 1; };
    // Read and seek work here and the data is a picture, so the message must come from the size
    // callback alone. The next case does the same for seek, with the size left out.
    const tessera_input_stream noSize{&source, &TSource::Read, &TSource::Seek, failingSize};
    EXPECT_EQ(tessera_decode_stream(&noSize, nullptr, &untouched), TESSERA_E_UNEXPECTED);
    EXPECT_STREQ(tessera_error_description(), "The caller's stream failed to report its size.");
    const auto failingSeek = [](void*, int64_t, int, int64_t*) { return 1; };
    const tessera_input_stream noSeek{&source, &TSource::Read, failingSeek, nullptr};
    EXPECT_EQ(tessera_decode_stream(&noSeek, nullptr, &untouched), TESSERA_E_UNEXPECTED);
    EXPECT_STREQ(tessera_error_description(), "The caller's stream failed to seek.");
    // Claims one byte more than was asked and writes nothing; the reader must refuse the number
    // before it trusts the buffer.
    const auto overlong = [](void*, void*, size_t count) { return static_cast<int64_t>(count) + 1; };
    const tessera_input_stream tooMuch{&source, overlong, nullptr, nullptr};
    EXPECT_EQ(tessera_decode_stream(&tooMuch, nullptr, &untouched), TESSERA_E_UNEXPECTED);
    // The numbers fix the reader's block of 65536 bytes for a stream without seek; another block
    // size changes this text.
    EXPECT_STREQ(tessera_error_description(), "The caller's stream returned 65537 bytes for a read of 65536.");

    // A missing callback or stream is the caller's mistake and has its own code, apart from the
    // failures that happen while reading.
    const tessera_input_stream noRead{nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(tessera_decode_stream(&noRead, nullptr, &untouched), TESSERA_E_POINTER);
    EXPECT_STREQ(tessera_error_description(), "tessera_decode_stream: the stream has no read callback.");
    EXPECT_EQ(tessera_decode_stream(nullptr, nullptr, &untouched), TESSERA_E_POINTER);
    EXPECT_STREQ(tessera_error_description(), "tessera_decode_stream: stream is a null pointer.");
    // Checked once for all the calls above: none of them may have stored a result.
    EXPECT_EQ(untouched, nullptr);
}

// ---- pixel buffers ----

struct TRgb {
    uint8_t R, G, B;
};

// A grid of modules x modules (row-major, 1 dark) drawn at kScale pixels per
// module in format, each row followed by padding bytes of 0 (dark, should
// they be read as pixels). Alpha bytes are 0: they are not used. light/dark:
// the colours.
std::vector<uint8_t> DrawGrid(const std::vector<uint8_t>& grid, int32_t modules, int32_t format, ptrdiff_t padding,
                              TRgb dark, TRgb light, int32_t* side, ptrdiff_t* stride) {
    // RGBA and BGRA fall to the last branch, so an unknown format would be drawn with four bytes a
    // pixel as well.
    const int32_t bytesPerPixel = format == TESSERA_PIXELS_GREY                                  ? 1
                                  : format == TESSERA_PIXELS_RGB || format == TESSERA_PIXELS_BGR ? 3
                                                                                                 : 4;
    const bool bgr = format == TESSERA_PIXELS_BGR || format == TESSERA_PIXELS_BGRA;
    *side = modules * kScale;
    *stride = *side * bytesPerPixel + padding;
    // The zero fill supplies the padding and alpha bytes, which the loops below leave alone. For
    // 116 pixels of RGB with padding 13, a row takes 348 + 13 = 361 bytes, and the last row has
    // its padding too.
    std::vector<uint8_t> pixels(static_cast<size_t>(*stride * *side), 0);
    for (int32_t y = 0; y < *side; ++y)
        for (int32_t x = 0; x < *side; ++x) {
            // Whole-number division maps a pixel to its module: with 29 modules a row, pixel x 9,
            // y 5 lies in column 2 of row 1, which is index 31.
            const TRgb c = grid[static_cast<size_t>(y / kScale * modules + x / kScale)] ? dark : light;
            uint8_t* p = &pixels[static_cast<size_t>(y * *stride + x * bytesPerPixel)];
            // Grey takes the green value alone, so callers must pass greys whose three values are
            // equal.
            if (format == TESSERA_PIXELS_GREY) {
                *p = c.G;
                continue;
            }
            p[0] = bgr ? c.B : c.R;
            p[1] = c.G;
            p[2] = bgr ? c.R : c.B;
        }
    return pixels;
}

// The same for the generator's grid.
std::vector<uint8_t> Draw(tessera_generator* g, int32_t format, ptrdiff_t padding, TRgb dark, TRgb light, int32_t* side,
                          ptrdiff_t* stride) {
    // This grid already contains the quiet zone, so the drawn picture needs no further margin.
    int32_t modules = 0;
    const std::vector<uint8_t> grid = CApiTest::Matrix(g, &modules);
    return DrawGrid(grid, modules, format, padding, dark, light, side, stride);
}

// Blue modules on red are dark on light only when red and blue are taken
// from the right bytes (0.114 x 255 against 0.299 x 255): read the other way
// round they would be light on dark, and not found without light_on_dark.
TEST(CApiDecode, EveryPixelFormatWithPaddedRows) {
    TGenerator g;
    SetText(g, "PIXELS");
    // Both searches are off, for light on dark and for mirrored symbols. With them on, swapped
    // colour channels would still give a symbol and the test would pass wrongly.
    const tessera_decode_options upright = {0, 0, 0};
    for (const int32_t format :
         {TESSERA_PIXELS_GREY, TESSERA_PIXELS_RGB, TESSERA_PIXELS_RGBA, TESSERA_PIXELS_BGR, TESSERA_PIXELS_BGRA}) {
        // 13 is no multiple of 3 or 4, so a reader that ignores the stride drifts by part of a
        // pixel with each row in the colour formats.
        for (const ptrdiff_t padding : {0, 13}) {
            SCOPED_TRACE("format " + std::to_string(format) + ", padding " + std::to_string(padding));
            int32_t side = 0;
            ptrdiff_t stride = 0;
            // Grey needs its own pair: blue and red both have green 0, and DrawGrid would paint
            // one even black. In the other formats blue comes to about 29 and red to about 76 in
            // brightness.
            const TRgb dark = format == TESSERA_PIXELS_GREY ? TRgb{0, 0, 0} : TRgb{0, 0, 255};
            const TRgb light = format == TESSERA_PIXELS_GREY ? TRgb{255, 255, 255} : TRgb{255, 0, 0};
            const std::vector<uint8_t> pixels = Draw(g, format, padding, dark, light, &side, &stride);
            TDecoded decoded;
            ASSERT_EQ(tessera_decode_pixels(pixels.data(), side, side, stride, format, &upright, decoded.Out()),
                      TESSERA_OK)
                << tessera_error_description();
            ExpectText(OnlySymbol(decoded, g), "PIXELS");
        }
    }
}

// A symbol tessera does not write: a segment under UTF-8, then one under
// ECI 1000, which names no character set the reader knows, so that the text
// shows its byte as ISO-8859-1; only that segment says so.
TEST(CApiDecode, ASegmentSaysItsBytesFellBackToLatin1) {
    const std::vector<std::string> rows = TesseraTest::ReadModuleRows(TESSERA_DECODER_FIXTURES "/latin1-fallback.txt");
    // Fatal, as the loops below read 21 rows. The at() call in them throws for a row that is too
    // short.
    ASSERT_EQ(rows.size(), 21u);
    const int32_t modules = 21 + 2 * kQuietZone;
    std::vector<uint8_t> grid(static_cast<size_t>(modules * modules), 0);
    // Moves the symbol in by the quiet zone, which stays 0 and thus light: its first module lands
    // at 4 * 29 + 4 = 120.
    for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 21; ++x)
            grid[static_cast<size_t>((y + kQuietZone) * modules + x + kQuietZone)] =
                rows[static_cast<size_t>(y)].at(static_cast<size_t>(x)) == 'X' ? 1 : 0;
    int32_t side = 0;
    ptrdiff_t stride = 0;
    const std::vector<uint8_t> pixels =
        DrawGrid(grid, modules, TESSERA_PIXELS_GREY, 0, {0, 0, 0}, {255, 255, 255}, &side, &stride);
    TDecoded decoded;
    ASSERT_EQ(tessera_decode_pixels(pixels.data(), side, side, stride, TESSERA_PIXELS_GREY, nullptr, decoded.Out()),
              TESSERA_OK)
        << tessera_error_description();
    // Counted directly, because OnlySymbol would compare with a generator and none made this
    // symbol.
    ASSERT_EQ(decoded->count, 1);
    const tessera_decoded_symbol& s = decoded->symbols[0];
    EXPECT_EQ(std::string(s.text, s.text_length), "\xC3\xBC\xC3\xA9"); // "üé"
    // The first two bytes are one character under UTF-8. The single byte E9 becomes C3 A9 in the
    // text but stays E9 in its segment, where the last value, 1, marks the fallback.
    ExpectSegments(s, {{TESSERA_MODE_ECI, 0, 26, ""},
                       {TESSERA_MODE_BYTE, 2, 26, "\xC3\xBC"},
                       {TESSERA_MODE_ECI, 0, 1000, ""},
                       {TESSERA_MODE_BYTE, 1, 1000, "\xE9", 1}});
}

TEST(CApiDecode, OptionsForInvertedMirroredAndSeveralSymbols) {
    TGenerator g;
    SetText(g, "OPTIONS");
    int32_t side = 0;
    ptrdiff_t stride = 0;
    const std::vector<uint8_t> upright = Draw(g, TESSERA_PIXELS_GREY, 0, {0, 0, 0}, {255, 255, 255}, &side, &stride);
    std::vector<uint8_t> inverted(upright), mirrored(upright);
    // Turns the quiet zone dark along with the rest, as in a picture printed light on dark
    // throughout.
    for (uint8_t& p : inverted) p = static_cast<uint8_t>(255 - p);
    // Swaps rows and columns, which mirrors the symbol about its diagonal. That works with one
    // index formula because the picture is square, with one byte a pixel and no padding.
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            mirrored[static_cast<size_t>(y * side + x)] = upright[static_cast<size_t>(x * side + y)];

    struct TCase {
        const char* Name;
        // A reference to one of the vectors above, which must therefore outlive the table.
        const std::vector<uint8_t>& Pixels;
        // In the order light_on_dark, mirrored, max_symbols. The rows that find nothing switch off
        // just the search they need and leave the other on, which shows that the two work
        // separately.
        tessera_decode_options Options;
        int32_t Count;
        int32_t LightOnDark;
        int32_t Mirrored;
    };
    const TCase cases[] = {
        {"inverted, found", inverted, TESSERA_DECODE_OPTIONS_INIT, 1, 1, 0},
        {"inverted, not looked for", inverted, {0, 1, 0}, 0, 0, 0},
        {"mirrored, found", mirrored, TESSERA_DECODE_OPTIONS_INIT, 1, 0, 1},
        {"mirrored, not looked for", mirrored, {1, 0, 0}, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDecoded decoded;
        ASSERT_EQ(
            tessera_decode_pixels(c.Pixels.data(), side, side, side, TESSERA_PIXELS_GREY, &c.Options, decoded.Out()),
            TESSERA_OK);
        ASSERT_EQ(decoded->count, c.Count);
        // Finding nothing is a success with count 0 and no array, so the checks on the first
        // symbol have to be skipped.
        if (c.Count == 0) {
            EXPECT_EQ(decoded->symbols, nullptr);
            continue;
        }
        EXPECT_STREQ(decoded->symbols[0].text, "OPTIONS");
        EXPECT_EQ(decoded->symbols[0].light_on_dark, c.LightOnDark);
        EXPECT_EQ(decoded->symbols[0].mirrored, c.Mirrored);
    }

    // Two symbols side by side, and max_symbols.
    TGenerator other;
    SetText(other, "SECOND");
    int32_t otherSide = 0;
    const std::vector<uint8_t> second =
        Draw(other, TESSERA_PIXELS_GREY, 0, {0, 0, 0}, {255, 255, 255}, &otherSide, &stride);
    // Wide enough for both pictures in one row and as high as the taller one. Their own quiet
    // zones keep the symbols 4 + 4 = 8 light modules apart.
    const int32_t width = side + otherSide, height = std::max(side, otherSide);
    // Filled with white, so that space under the shorter picture would be light like a quiet zone.
    std::vector<uint8_t> both(static_cast<size_t>(width * height), 255);
    for (int32_t y = 0; y < side; ++y)
        std::copy_n(&upright[static_cast<size_t>(y * side)], side, &both[static_cast<size_t>(y * width)]);
    // The second picture starts side bytes into each row: with two pictures of 116 pixels, its row
    // 1 begins at 232 + 116 = 348.
    for (int32_t y = 0; y < otherSide; ++y)
        std::copy_n(&second[static_cast<size_t>(y * otherSide)], otherSide,
                    &both[static_cast<size_t>(y * width + side)]);
    // A limit of 0 stands for no limit and gives both symbols; 1 ends with the first in reading
    // order.
    for (const int32_t max : {0, 1}) {
        const tessera_decode_options options = {1, 1, max};
        TDecoded decoded;
        ASSERT_EQ(
            tessera_decode_pixels(both.data(), width, height, width, TESSERA_PIXELS_GREY, &options, decoded.Out()),
            TESSERA_OK);
        ASSERT_EQ(decoded->count, max == 0 ? 2 : 1);
        EXPECT_STREQ(decoded->symbols[0].text, "OPTIONS"); // reading order: the left one first
        if (max == 0) {
            EXPECT_STREQ(decoded->symbols[1].text, "SECOND");
        }
    }
}

TEST(CApiDecode, APictureWithoutASymbolIsAnEmptyResult) {
    // Width and height differ, so a reader that mixed them up would not see the buffer as it is.
    // The null options stand for the defaults.
    const std::vector<uint8_t> white(64 * 48, 255);
    TDecoded decoded;
    ASSERT_EQ(tessera_decode_pixels(white.data(), 64, 48, 64, TESSERA_PIXELS_GREY, nullptr, decoded.Out()), TESSERA_OK);
    EXPECT_EQ(decoded->count, 0);
    EXPECT_EQ(decoded->symbols, nullptr);
    // Null must be accepted, so that callers can free without asking whether a result was made.
    tessera_decode_result_free(nullptr);
}

// ---- what a caller can get wrong ----

TEST(CApiDecode, BadArgumentsAndDataThatIsNoPicture) {
    tessera_decode_result* r = nullptr;
    struct TCase {
        const char* Name;
        // Lambdas without captures, so that they fit a plain function pointer. Each gets the
        // address of the shared result pointer, and the first row passes null in its place on
        // purpose.
        int32_t (*Call)(tessera_decode_result**);
        int32_t Code;
        // Null where the wording is left open and only the code is compared.
        const char* Message;
    };
    // Null data is a pointer error with length 5 but not with length 0, which counts as data that
    // holds no picture. Mistakes in the arguments give E_POINTER or E_INVALIDARG, and input that
    // cannot be read gives E_UNEXPECTED.
    const TCase cases[] = {
        {"no result", [](tessera_decode_result**) { return tessera_decode_memory("BM", 2, nullptr, nullptr); },
         TESSERA_E_POINTER, "tessera_decode_memory: result is a null pointer."},
        {"no data", [](tessera_decode_result** out) { return tessera_decode_memory(nullptr, 5, nullptr, out); },
         TESSERA_E_POINTER, "tessera_decode_memory: data is a null pointer."},
        {"light_on_dark 2",
         [](tessera_decode_result** out) {
             const tessera_decode_options o = {2, 1, 0};
             return tessera_decode_memory("BM", 2, &o, out);
         },
         TESSERA_E_INVALIDARG, "tessera_decode_memory: options->light_on_dark is 2; it must be 0 or 1."},
        {"mirrored -1",
         [](tessera_decode_result** out) {
             const tessera_decode_options o = {1, -1, 0};
             // The expected code shows that the options are checked before the file is opened: a
             // missing x.png would give E_UNEXPECTED.
             return tessera_decode_file("x.png", &o, out);
         },
         TESSERA_E_INVALIDARG, "tessera_decode_file: options->mirrored is -1; it must be 0 or 1."},
        {"max_symbols -1",
         [](tessera_decode_result** out) {
             const tessera_decode_options o = {1, 1, -1};
             const uint8_t grey[1] = {0};
             return tessera_decode_pixels(grey, 1, 1, 1, TESSERA_PIXELS_GREY, &o, out);
         },
         TESSERA_E_INVALIDARG,
         "tessera_decode_pixels: options->max_symbols is -1; it must be 0 (every symbol) or more."},
        {"no path", [](tessera_decode_result** out) { return tessera_decode_file(nullptr, nullptr, out); },
         TESSERA_E_POINTER, "tessera_decode_file: path is a null pointer."},
        {"empty path", [](tessera_decode_result** out) { return tessera_decode_file("", nullptr, out); },
         TESSERA_E_INVALIDARG, "tessera_decode_file: the path is empty."},
        {"path not UTF-8", [](tessera_decode_result** out) { return tessera_decode_file("a\xFF.png", nullptr, out); },
         TESSERA_E_INVALIDARG, "tessera_decode_file: the path is not valid UTF-8 (byte offset 1)."},
        {"no pixels",
         [](tessera_decode_result** out) {
             return tessera_decode_pixels(nullptr, 4, 4, 4, TESSERA_PIXELS_GREY, nullptr, out);
         },
         TESSERA_E_POINTER, "tessera_decode_pixels: pixels is a null pointer."},
        {"format 5",
         [](tessera_decode_result** out) {
             const uint8_t grey[16] = {0};
             return tessera_decode_pixels(grey, 4, 4, 4, 5, nullptr, out);
         },
         TESSERA_E_INVALIDARG, "tessera_decode_pixels: the pixel format 5 is out of range 0 to 4."},
        {"width 0",
         [](tessera_decode_result** out) {
             const uint8_t grey[16] = {0};
             return tessera_decode_pixels(grey, 0, 4, 4, TESSERA_PIXELS_GREY, nullptr, out);
         },
         TESSERA_E_INVALIDARG,
         "tessera_decode_pixels: the size 0 x 4 is out of range: width and height are 1 or more."},
        {"stride below a row",
         [](tessera_decode_result** out) {
             const uint8_t rgb[48] = {0};
             // Four pixels of three bytes need 12, so 11 is the largest stride that must be
             // refused.
             return tessera_decode_pixels(rgb, 4, 4, 11, TESSERA_PIXELS_BGR, nullptr, out);
         },
         TESSERA_E_INVALIDARG, "tessera_decode_pixels: the stride 11 is below the 12 bytes of a row of 4 BGR pixels."},
        {"stride beyond memory",
         [](tessera_decode_result** out) {
             const uint8_t grey[16] = {0};
             // The fourth row would start at three times the stride, beyond what ptrdiff_t can
             // hold, so the call has to be refused before a pixel is read.
             return tessera_decode_pixels(grey, 4, 4, PTRDIFF_MAX / 2, TESSERA_PIXELS_GREY, nullptr, out);
         },
         TESSERA_E_INVALIDARG, nullptr},
        {"empty data", [](tessera_decode_result** out) { return tessera_decode_memory(nullptr, 0, nullptr, out); },
         TESSERA_E_UNEXPECTED, "No picture was read from the data (0 bytes)."},
        {"one byte", [](tessera_decode_result** out) { return tessera_decode_memory("B", 1, nullptr, out); },
         TESSERA_E_UNEXPECTED, "No picture was read from the data (1 byte)."},
        {"big-endian TIFF",
         [](tessera_decode_result** out) {
             // M is 4D in hexadecimal, so the two first bytes give the signature in the message,
             // and the 8 bytes of the array its size.
             static const uint8_t bytes[] = {'M', 'M', 0, 42, 0, 0, 0, 8};
             return tessera_decode_memory(bytes, sizeof bytes, nullptr, out);
         },
         TESSERA_E_UNEXPECTED, "Invalid image format.\r\nSignature: 4D4D, StreamSize: 8"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The description and source belong to the last failure, so they are read before another
        // call is made.
        EXPECT_EQ(c.Call(&r), c.Code);
        if (c.Message) {
            EXPECT_STREQ(tessera_error_description(), c.Message);
        }
        EXPECT_STREQ(tessera_error_source(), "Tessera.QRCodeCreator");
        EXPECT_EQ(r, nullptr); // untouched on failure
    }
}

TEST(CApiDecode, APictureCutShortIsAFailureOrNoSymbolNeverAWrongText) {
    TGenerator g;
    SetText(g, "CUT SHORT");
    const std::vector<uint8_t> png = SavedPicture(g, tessera_save_png_stream);
    // 8 bytes are the PNG signature alone, 40 end shortly behind the 33 bytes of signature and
    // header chunk, and the last length lacks one byte of the closing chunk.
    for (const size_t keep : {size_t{8}, size_t{40}, png.size() / 2, png.size() - 1}) {
        SCOPED_TRACE("keep " + std::to_string(keep));
        TDecoded decoded;
        const int32_t result = tessera_decode_memory(png.data(), keep, nullptr, decoded.Out());
        // Both outcomes are allowed, since a reader may refuse a cut picture or use the rows it
        // has. A refusal must come with a text.
        if (result != TESSERA_OK) {
            EXPECT_EQ(result, TESSERA_E_UNEXPECTED);
            EXPECT_STRNE(tessera_error_description(), "");
            continue;
        }
        // With no symbols the loop checks nothing and the case passes; any symbol that is found
        // must carry the full, right text.
        for (int32_t i = 0; i < decoded->count; ++i) EXPECT_STREQ(decoded->symbols[i].text, "CUT SHORT");
    }
}

} // namespace
