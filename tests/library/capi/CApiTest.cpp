// The C API as a C or C++ program calls it: settings, texts, the matrix,
// files, streams, and the error information (code, per-thread description
// and source) of every kind of failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "CApiTestSupport.h"
#include "tessera.h"

using CApiTest::TGenerator;

namespace {

// A memory stream: takes up to limit bytes, then refuses; at most PerCall bytes a call.
struct TMemoryStream {
    std::string Data;
    size_t Limit = SIZE_MAX;
    size_t PerCall = SIZE_MAX;

    static size_t Write(void* context, const void* data, size_t count) {
        auto* self = static_cast<TMemoryStream*>(context);
        // The clamp keeps Data.size() from passing Limit, so the subtraction cannot wrap as long
        // as Limit is set before the first write. Once Limit bytes are held, a call returns 0,
        // which is the refusal; a short but nonzero count only means that the rest has to be
        // offered again.
        count = std::min({count, self->Limit - self->Data.size(), self->PerCall});
        self->Data.append(static_cast<const char*>(data), count);
        return count;
    }
    // The struct holds a pointer to this object, so the object must stay alive and in place for as
    // long as a save uses the struct. The last two callbacks are null because the saves tested
    // here manage with write alone.
    tessera_stream Callbacks() { return tessera_stream{this, &Write, nullptr, nullptr}; }
};

// A missing or unreadable file gives -1 instead of an exception, so it shows up as a failed size
// comparison and the test carries on.
int64_t FileSize(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<int64_t>(size);
}

class CApiFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side out of each other's folder.
        // Tests within one process reuse the same name in turn, so TearDown has to remove what the
        // last one left.
        FFolder = std::filesystem::temp_directory_path() / ("tessera-capi-" + std::to_string(::getpid()));
        std::filesystem::create_directories(FFolder);
    }
    void TearDown() override { std::filesystem::remove_all(FFolder); }
    std::string PathOf(const char* name) const { return (FFolder / name).string(); }

    std::filesystem::path FFolder;
};

} // namespace

TEST(CApiSettings, DefaultsAreStoredUncheckedAndNullPointersRefused) {
    TGenerator g;
    // Starts at -1 so that a getter that reports success without writing is not mistaken for one
    // that returns the default 0.
    int32_t value = -1;
    ASSERT_NE(g.G, nullptr);
    EXPECT_TRUE(tessera_get_color(g, &value) == TESSERA_OK && value == 0);
    EXPECT_TRUE(tessera_get_background_color(g, &value) == TESSERA_OK && value == 0x00FFFFFF);
    EXPECT_TRUE(tessera_get_size(g, &value) == TESSERA_OK && value == 200);
    EXPECT_TRUE(tessera_get_quiet_zone(g, &value) == TESSERA_OK && value == 4);
    EXPECT_TRUE(tessera_get_encoding(g, &value) == TESSERA_OK && value == 0);
    // stored unchecked
    EXPECT_TRUE(tessera_set_quiet_zone(g, -3) == TESSERA_OK && tessera_get_quiet_zone(g, &value) == TESSERA_OK &&
                value == -3);
    // 260 does not fit in a byte: cut to eight bits it would read back as 4, so this also shows
    // that the whole value is kept.
    EXPECT_TRUE(tessera_set_encoding(g, 260) == TESSERA_OK && tessera_get_encoding(g, &value) == TESSERA_OK &&
                value == 260);
    EXPECT_TRUE(tessera_set_size(g, -7) == TESSERA_OK && tessera_get_size(g, &value) == TESSERA_OK && value == -7);
    EXPECT_TRUE(tessera_set_color(g, 0x7F0000FF) == TESSERA_OK && tessera_get_color(g, &value) == TESSERA_OK &&
                value == 0x7F0000FF);
    EXPECT_TRUE(tessera_set_background_color(g, -1) == TESSERA_OK &&
                tessera_get_background_color(g, &value) == TESSERA_OK && value == -1);
    // null pointers
    EXPECT_EQ(tessera_get_size(g, nullptr), TESSERA_E_POINTER);
    // The description names the function that was called, which tells this failure from one left
    // by an earlier call.
    EXPECT_NE(std::strstr(tessera_error_description(), "tessera_get_size"), nullptr);
    EXPECT_EQ(tessera_set_size(nullptr, 1), TESSERA_E_POINTER);
    EXPECT_EQ(tessera_get_color(nullptr, &value), TESSERA_E_POINTER);
    tessera_generator_free(nullptr);
}

TEST(CApiTexts, Utf8AndUtf16InAndOut) {
    TGenerator g;
    // The literal is split because a hex escape takes every hex digit that follows: "\x9Fe" would
    // be read as the single escape 9FE.
    const char utf8[] = "Gr\xC3\xBC\xC3\x9F"
                        "e \xF0\x9F\x98\x80";
    const uint16_t lone[] = {0x61, 0xD800, 0x62};
    char* text = nullptr;
    uint16_t* units = nullptr;
    size_t length = 0;

    ASSERT_EQ(tessera_set_data_utf8(g, utf8, std::strlen(utf8)), TESSERA_OK);
    ASSERT_EQ(tessera_get_data_utf8(g, &text, &length), TESSERA_OK);
    EXPECT_EQ(length, std::strlen(utf8));
    EXPECT_STREQ(text, utf8);
    tessera_free(text);
    ASSERT_EQ(tessera_get_data_utf16(g, &units, &length), TESSERA_OK);
    // Twelve UTF-8 bytes become eight units: G, r, one unit each for the two-byte letters, e, the
    // space, and two for the four-byte character. That one is U+1F600, stored as the surrogate
    // pair D83D DE00 at indexes 6 and 7.
    ASSERT_EQ(length, 8u);
    EXPECT_EQ(units[2], 0xFC);
    EXPECT_EQ(units[6], 0xD83D);
    EXPECT_EQ(units[7], 0xDE00);
    EXPECT_EQ(units[8], 0); // the terminator
    tessera_free(units);

    // invalid UTF-8: refused with the byte offset, the old text kept
    EXPECT_EQ(tessera_set_data_utf8(g, "abc\xC3(", 5), TESSERA_E_INVALIDARG);
    EXPECT_NE(std::strstr(tessera_error_description(), "byte offset 3"), nullptr);
    EXPECT_STREQ(tessera_error_source(), "Tessera.QRCodeCreator");
    // The length pointer is optional; the text is zero-terminated and can be used without it.
    ASSERT_EQ(tessera_get_data_utf8(g, &text, nullptr), TESSERA_OK);
    EXPECT_STREQ(text, utf8);
    tessera_free(text);

    // embedded zero bytes count with the length
    ASSERT_EQ(tessera_set_data_utf8(g, "a\0b", 3), TESSERA_OK);
    ASSERT_EQ(tessera_get_data_utf16(g, &units, &length), TESSERA_OK);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(units[1], 0);
    tessera_free(units);

    // any UTF-16 units; a lone surrogate reads back as U+FFFD in UTF-8
    ASSERT_EQ(tessera_set_data_utf16(g, lone, 3), TESSERA_OK);
    ASSERT_EQ(tessera_get_data_utf16(g, &units, &length), TESSERA_OK);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(units[1], 0xD800);
    tessera_free(units);
    ASSERT_EQ(tessera_get_data_utf8(g, &text, &length), TESSERA_OK);
    // The three bytes EF BF BD stand in for the lone unit, so three units read back as five bytes.
    // The conversion happens on reading only, as the units above still hold D800. The literal is
    // split because b is a hex digit too.
    EXPECT_STREQ(text, "a\xEF\xBF\xBD"
                       "b");
    tessera_free(text);

    // A null pointer is accepted only with length 0, where it means the empty text; with length 2
    // below it is refused. Reading the empty text still gives a buffer with a terminator, which
    // has to be freed.
    ASSERT_EQ(tessera_set_data_utf8(g, nullptr, 0), TESSERA_OK);
    ASSERT_EQ(tessera_get_data_utf8(g, &text, &length), TESSERA_OK);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(text[0], 0);
    tessera_free(text);
    EXPECT_EQ(tessera_set_data_utf8(g, nullptr, 2), TESSERA_E_POINTER);
}

TEST(CApiMatrix, GridEmptyGridAndATextTooLong) {
    TGenerator g;
    int32_t rows = -1, columns = -1;
    uint8_t* cells = nullptr;

    ASSERT_EQ(tessera_set_data_utf8(g, "HELLO WORLD", 11), TESSERA_OK);
    ASSERT_EQ(tessera_get_matrix(g, &rows, &columns, &cells), TESSERA_OK);
    // The symbol is 21 modules wide and the default quiet zone adds 4 on each side: 21 + 2 * 4 =
    // 29.
    ASSERT_EQ(rows, 29);
    ASSERT_EQ(columns, 29);
    ASSERT_NE(cells, nullptr);
    // Cells are stored row by row, one byte each, so row r and column c are at r * 29 + c. Row 4,
    // column 4 is the first module inside the quiet zone, the dark corner of the finder pattern.
    EXPECT_EQ(cells[4 * 29 + 4], 1);
    EXPECT_EQ(cells[0], 0);
    EXPECT_EQ(cells[28 * 29 + 28], 0);
    // Column 11 is symbol column 11 - 4 = 7, the light module just after the seven dark ones;
    // column 14 is symbol column 10, the next dark one.
    EXPECT_EQ(cells[4 * 29 + 11], 0); // row 0 of the symbol: XXXXXXX...X
    EXPECT_EQ(cells[4 * 29 + 14], 1);
    tessera_free(cells);

    // UTF-8 with the empty text and quiet zone 4: a grid without modules
    ASSERT_EQ(tessera_set_data_utf8(g, "", 0), TESSERA_OK);
    ASSERT_EQ(tessera_set_encoding(g, 4), TESSERA_OK);
    ASSERT_EQ(tessera_get_matrix(g, &rows, &columns, &cells), TESSERA_OK);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 0);
    // The pointer still held the address of the freed grid, so null shows that the call wrote it.
    // There is nothing to free for an empty grid.
    EXPECT_EQ(cells, nullptr);

    // a text too long for any symbol: E_UNEXPECTED, the message, the generator still usable
    const std::string digits(7090, '1');
    ASSERT_EQ(tessera_set_encoding(g, 1), TESSERA_OK);
    ASSERT_EQ(tessera_set_data_utf8(g, digits.data(), 7090), TESSERA_OK);
    EXPECT_EQ(tessera_get_matrix(g, &rows, &columns, &cells), TESSERA_E_UNEXPECTED);
    // The result codes are signed 32-bit values, so this one is negative; the cast allows a
    // comparison with the usual unsigned notation.
    EXPECT_EQ(static_cast<uint32_t>(TESSERA_E_UNEXPECTED), 0x8000FFFFu);
    EXPECT_NE(tessera_error_description()[0], 0);
    EXPECT_STREQ(tessera_error_source(), "Tessera.QRCodeCreator");
    // One digit fewer is the capacity of the largest symbol. The same buffer is passed with a
    // smaller length, so the call must go by the length and not look for a terminator. The side is
    // then 177 + 2 * 4 = 185.
    ASSERT_EQ(tessera_set_data_utf8(g, digits.data(), 7089), TESSERA_OK);
    ASSERT_EQ(tessera_get_matrix(g, &rows, &columns, &cells), TESSERA_OK);
    EXPECT_EQ(rows, 185);
    tessera_free(cells);
    EXPECT_EQ(tessera_get_matrix(g, nullptr, &columns, &cells), TESSERA_E_POINTER);
}

TEST_F(CApiFiles, PictureFilesAndAFailedSaveThatKeepsTheOldFile) {
    TGenerator g;
    // SetUp creates only FFolder, so saving to one/two also requires the save to create the
    // missing parent folders.
    const std::string png = PathOf("one/two/hello.png"), bmp = PathOf("hello.bmp"), keep = PathOf("keep.png");
    ASSERT_EQ(tessera_set_data_utf8(g, "HELLO WORLD", 11), TESSERA_OK);
    ASSERT_EQ(tessera_save_png_file(g, png.c_str()), TESSERA_OK);
    char signature[8] = {};
    std::ifstream(png, std::ios::binary).read(signature, 8);
    EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1A\n", 8), 0);
    EXPECT_EQ(tessera_save_bitmap_file(g, bmp.c_str()), TESSERA_OK);
    // 54 header bytes plus 200 rows of 200 * 3 = 600 bytes; 600 is a multiple of 4, so the rows
    // need no padding.
    EXPECT_EQ(FileSize(bmp), 120054);

    // a failing save leaves an existing file as it was
    std::ofstream(keep, std::ios::binary) << "previous";
    ASSERT_EQ(tessera_set_size(g, 0), TESSERA_OK);
    EXPECT_EQ(tessera_save_png_file(g, keep.c_str()), TESSERA_E_UNEXPECTED);
    EXPECT_NE(std::strstr(tessera_error_description(), "Picture size 0"), nullptr);
    // Still the eight characters of "previous": the failed save neither truncated nor replaced the
    // file.
    EXPECT_EQ(FileSize(keep), 8);
    ASSERT_EQ(tessera_set_size(g, 200), TESSERA_OK);
    EXPECT_EQ(tessera_save_png_file(g, keep.c_str()), TESSERA_OK);
    EXPECT_GT(FileSize(keep), 8);

    EXPECT_EQ(tessera_save_png_file(g, ""), TESSERA_E_INVALIDARG);
    // The byte FF cannot occur in UTF-8, so the path is refused as an invalid argument, as a
    // malformed text is.
    EXPECT_EQ(tessera_save_png_file(g, "bad\xFF.png"), TESSERA_E_INVALIDARG);
    EXPECT_EQ(tessera_save_png_file(g, nullptr), TESSERA_E_POINTER);
}

TEST(CApiStreams, PicturesToCallbacksAndAStreamThatFailsHalfWay) {
    TGenerator g;
    TMemoryStream bitmap, png, shortStream;
    shortStream.Limit = 1000;
    ASSERT_EQ(tessera_set_data_utf8(g, "HELLO WORLD", 11), TESSERA_OK);
    tessera_stream stream = bitmap.Callbacks();
    ASSERT_EQ(tessera_save_bitmap_stream(g, &stream), TESSERA_OK);
    ASSERT_EQ(bitmap.Data.size(), 120054u);
    EXPECT_EQ(bitmap.Data.substr(0, 2), "BM");
    stream = png.Callbacks();
    ASSERT_EQ(tessera_save_png_stream(g, &stream), TESSERA_OK);
    EXPECT_GT(png.Data.size(), 100u);
    EXPECT_EQ(png.Data.substr(0, 4), "\x89PNG");

    // a stream that fails half-way keeps what it took
    stream = shortStream.Callbacks();
    EXPECT_EQ(tessera_save_bitmap_stream(g, &stream), TESSERA_E_UNEXPECTED);
    EXPECT_STREQ(tessera_error_description(), "Stream write error");
    // The bytes taken before the failure are the start of the complete picture; nothing is taken
    // back or written again.
    EXPECT_EQ(shortStream.Data, bitmap.Data.substr(0, 1000));

    // a stream that takes a few bytes a call gets every byte, in order
    for (const bool asPng : {true, false}) {
        TMemoryStream trickle;
        // 120,054 bytes at 7 a call need at least 17,151 calls, so the save must go on from
        // wherever each short count left off.
        trickle.PerCall = 7;
        stream = trickle.Callbacks();
        ASSERT_EQ(asPng ? tessera_save_png_stream(g, &stream) : tessera_save_bitmap_stream(g, &stream), TESSERA_OK);
        EXPECT_TRUE(trickle.Data == (asPng ? png.Data : bitmap.Data)) << (asPng ? "PNG" : "BMP");
    }

    stream.write = nullptr;
    EXPECT_EQ(tessera_save_png_stream(g, &stream), TESSERA_E_POINTER);
    EXPECT_EQ(tessera_save_png_stream(g, nullptr), TESSERA_E_POINTER);
}

// SVG and EPS: to a stream and to a file alike, the symbol's extent as the view
// box or bounding box, the PNG's errors, and no file after a failure.
TEST_F(CApiFiles, VectorPicturesToStreamsAndFiles) {
    TGenerator g;
    ASSERT_EQ(tessera_set_data_utf8(g, "HELLO WORLD", 11), TESSERA_OK);
    ASSERT_EQ(tessera_set_size(g, 300), TESSERA_OK);
    // Each row pairs the two ways to save one format with the text it must begin with and the
    // extent it must state. The SVG extent counts modules, 29 with the quiet zone, while the EPS
    // extent is the picture size set above, 300.
    const struct {
        const char* Name;
        int32_t (*ToStream)(tessera_generator*, const tessera_stream*);
        int32_t (*ToFile)(tessera_generator*, const char*);
        const char* Start;
        const char* Extent;
    } formats[] = {
        {"svg", tessera_save_svg_stream, tessera_save_svg_file, "<svg xmlns=\"http://www.w3.org/2000/svg\"",
         "viewBox=\"0 0 29 29\""},
        {"eps", tessera_save_eps_stream, tessera_save_eps_file, "%!PS-Adobe-3.0 EPSF-3.0",
         "%%BoundingBox: 0 0 300 300"},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.Name);
        TMemoryStream memory;
        const tessera_stream stream = memory.Callbacks();
        ASSERT_EQ(f.ToStream(g, &stream), TESSERA_OK) << tessera_error_description();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(memory.Data.rfind(f.Start, 0), 0u) << memory.Data.substr(0, 40);
        EXPECT_NE(memory.Data.find(f.Extent), std::string::npos);
        const std::filesystem::path file = FFolder / (std::string("picture.") + f.Name);
        ASSERT_EQ(f.ToFile(g, file.string().c_str()), TESSERA_OK) << tessera_error_description();
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first argument keep the line from being parsed as a
        // function declaration.
        const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(saved, memory.Data);

        ASSERT_EQ(tessera_set_size(g, 0), TESSERA_OK);
        const std::filesystem::path refused = FFolder / (std::string("refused.") + f.Name);
        EXPECT_EQ(f.ToFile(g, refused.string().c_str()), TESSERA_E_UNEXPECTED);
        EXPECT_NE(std::strstr(tessera_error_description(), "Picture size 0"), nullptr);
        EXPECT_FALSE(std::filesystem::exists(refused));
        TMemoryStream untouched;
        const tessera_stream other = untouched.Callbacks();
        EXPECT_EQ(f.ToStream(g, &other), TESSERA_E_UNEXPECTED);
        // The size is refused before the first write, so the stream does not receive even a
        // header.
        EXPECT_EQ(untouched.Data, "");
        // Restores a valid size for the next format, and so that the null stream is the only thing
        // wrong in the call below.
        ASSERT_EQ(tessera_set_size(g, 300), TESSERA_OK);
        EXPECT_EQ(f.ToStream(g, nullptr), TESSERA_E_POINTER);
    }
}
