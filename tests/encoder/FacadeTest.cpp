// TQRCodeSymbol and EncodeToGrid: quiet zone, orientation, setters that do
// not encode, and the grid kept after a failure.

#include <gtest/gtest.h>

#include "encoder/EncodeToGrid.h"
#include "encoder/Encoder.h"
#include "encoder/QRCodeError.h"
#include "encoder/QRCodeSymbol.h"
#include "ExpectThrow.h"

using namespace Varno::Common::QRCode;

namespace {

std::u16string TooLong() { return std::u16string(2954, u'a'); }

std::vector<uint8_t> Snapshot(const TQRCodeSymbol& s) {
    std::vector<uint8_t> cells;
    for (int32_t r = -1; r <= s.GetRows(); ++r)
        for (int32_t c = -1; c <= s.GetColumns(); ++c) cells.push_back(s.IsBlack(r, c));
    return cells;
}

} // namespace

TEST(Facade, HelloWithQuietZones) {
    TQRCodeSymbol s;
    EXPECT_EQ(s.GetRows(), 0);
    EXPECT_EQ(s.GetEncoding(), 4);
    EXPECT_EQ(s.GetQuietZone(), 4);
    s.SetEncoding(qrAlphanumeric);
    s.SetData(u"HELLO");
    EXPECT_EQ(s.GetRows(), 29);
    EXPECT_EQ(s.GetColumns(), 29);
    struct Probe {
        int32_t row, column;
        bool black;
    } probes[] = {
        {4, 4, true},   {0, 0, false},  {3, 10, false}, {28, 28, false}, {29, 5, false},
        {-1, 5, false}, {5, 29, false}, {5, -1, false}, {10, 10, true},  {5, 5, false},
    };
    for (auto p : probes) EXPECT_EQ(s.IsBlack(p.row, p.column), p.black) << p.row << "," << p.column;

    s.SetQuietZone(0);
    EXPECT_EQ(s.GetRows(), 21);
    EXPECT_TRUE(s.IsBlack(0, 0));
    s.SetQuietZone(101);
    s.SetQuietZone(-1);
    EXPECT_EQ(s.GetQuietZone(), 0);
    EXPECT_EQ(s.GetRows(), 21);
    s.SetQuietZone(100);
    EXPECT_EQ(s.GetRows(), 221);
    EXPECT_TRUE(s.IsBlack(100, 100));
    EXPECT_FALSE(s.IsBlack(99, 100));
    EXPECT_FALSE(s.IsBlack(220, 220));
}

// IsBlack[Y + Q, X + Q] is the matrix cell (X, Y); EncodeToGrid's result is [X][Y]. A symbol
// that is not symmetric (format bits, data) shows any transposition.
TEST(Facade, GridIsNotTransposed) {
    const std::u16string text = u"Orientation check 0123";
    TEncoder encoder;
    TQRCode code;
    encoder.EncodeText(text, qrUTF8NoBOM, TErrorCorrectionLevel(1), code);
    const TByteMatrix& m = *code.Matrix();
    TQRCodeSymbol s;
    s.SetQuietZone(3);
    s.SetData(text);
    ASSERT_EQ(s.GetRows(), m.Width() + 6);
    const T2DBooleanArray grid = EncodeToGrid(text, qrUTF8NoBOM);
    ASSERT_EQ(grid.size(), static_cast<size_t>(m.Width()));
    int32_t asymmetric = 0;
    for (int32_t y = 0; y < m.Height(); ++y)
        for (int32_t x = 0; x < m.Width(); ++x) {
            ASSERT_EQ(s.IsBlack(y + 3, x + 3), m.Get(x, y) == 1) << x << "," << y;
            ASSERT_EQ(grid[x][y], m.Get(x, y) == 1);
            asymmetric += m.Get(x, y) != m.Get(y, x);
        }
    EXPECT_GT(asymmetric, 0);
}

TEST(Facade, WhenItEncodes) {
    TQRCodeSymbol fresh;
    fresh.SetData(u""); // the current value: nothing happens
    fresh.SetEncoding(4);
    fresh.SetQuietZone(4);
    EXPECT_EQ(fresh.GetRows(), 0);
    EXPECT_FALSE(fresh.IsBlack(0, 0));

    TQRCodeSymbol empty;
    empty.SetQuietZone(2); // encodes the empty text
    EXPECT_EQ(empty.GetRows(), 25);

    TQRCodeSymbol odd;
    odd.SetEncoding(6); // byte mode, no data: still a version 1 symbol
    EXPECT_EQ(odd.GetEncoding(), 6);
    EXPECT_EQ(odd.GetRows(), 29);
    TQRCodeSymbol odd2;
    odd2.SetEncoding(200);
    odd2.SetData(u"anything");
    EXPECT_EQ(Snapshot(odd2), Snapshot(odd)); // no character passes: the same symbol
}

TEST(Facade, FailureKeepsThePreviousGrid) {
    TQRCodeSymbol s;
    s.SetData(u"kept");
    const auto before = Snapshot(s);
    const int32_t rows = s.GetRows();
    EXPECT_TRUE(TesseraTest::Throws<EQRCodeError>(
        [&] { s.SetData(TooLong()); },
        [&](const EQRCodeError& e) { EXPECT_NE(std::string(e.what()).find("2954 bytes"), std::string::npos); }));
    EXPECT_EQ(s.GetData(), TooLong()); // the value is stored
    EXPECT_EQ(s.GetRows(), rows);
    EXPECT_EQ(Snapshot(s), before);
    EXPECT_NO_THROW(s.SetData(TooLong())); // the same value again: no encoding, so no error
    EXPECT_THROW(s.SetEncoding(qrUTF8BOM), Varno::Common::Exception);
    EXPECT_EQ(s.GetEncoding(), qrUTF8BOM);
    EXPECT_THROW(s.SetQuietZone(0), Varno::Common::Exception); // the zone changes, the grid stays
    EXPECT_EQ(s.GetQuietZone(), 0);
    // Rows stays 29 from the last encoding while the zone is 0 now: the 21 x 21 symbol shows
    // from the corner and the rest reads light, never beyond the stored modules.
    EXPECT_EQ(s.GetRows(), 29);
    TQRCodeSymbol reference;
    reference.SetData(u"kept");
    for (int32_t r = 0; r < 40; ++r)
        for (int32_t c = 0; c < 40; ++c)
            ASSERT_EQ(s.IsBlack(r, c), r < 21 && c < 21 && reference.IsBlack(r + 4, c + 4)) << r << "," << c;
    s.SetData(u"kept");
    EXPECT_GT(s.GetRows(), 0);
    T2DBooleanArray untouched{{true}};
    EXPECT_THROW(EncodeToGrid(TooLong(), qrAuto, untouched), EQRCodeError);
    EXPECT_EQ(untouched, (T2DBooleanArray{{true}}));
}

// WriteGrid is a fresh facade given encoding, zone and text in that order:
// the same rows and cells for texts, empty texts (which a setter that changes
// nothing does not encode), zones the facade ignores, and encodings above 5.
TEST(Facade, WriteGridShowsWhatAFreshFacadeShows) {
    const std::u16string texts[] = {u"", u"HELLO WORLD", u"12345678901234567890",
                                    u"https://example.com/?q=\u00e9\u4e2d"};
    const uint8_t encodings[] = {0, 1, 2, 3, 4, 5, 6, 255};
    const int32_t zones[] = {-1, 0, 1, 4, 17, 100, 101};
    for (const std::u16string& text : texts)
        for (uint8_t encoding : encodings)
            for (int32_t zone : zones) {
                SCOPED_TRACE(testing::Message()
                             << "text of " << text.size() << " units, encoding " << int(encoding) << ", zone " << zone);
                TQRCodeSymbol facade;
                bool facadeFailed = false;
                try {
                    facade.SetEncoding(encoding);
                    facade.SetQuietZone(zone);
                    facade.SetData(text);
                } catch (const Varno::Common::Exception&) {
                    facadeFailed = true;
                }
                std::vector<uint8_t> written;
                int32_t rows = -1;
                bool writeFailed = false;
                try {
                    rows = TQRCodeSymbol::WriteGrid(
                        text, encoding, zone,
                        [](void* context, size_t bytes) {
                            auto& cells = *static_cast<std::vector<uint8_t>*>(context);
                            cells.assign(bytes, 0xAA); // every cell must be written
                            return cells.data();
                        },
                        &written);
                } catch (const Varno::Common::Exception&) {
                    writeFailed = true;
                }
                ASSERT_EQ(writeFailed, facadeFailed);
                if (facadeFailed) continue;
                ASSERT_EQ(rows, facade.GetRows());
                ASSERT_EQ(written.size(), static_cast<size_t>(rows) * static_cast<size_t>(rows));
                for (int32_t r = 0; r < rows; ++r)
                    for (int32_t c = 0; c < rows; ++c)
                        ASSERT_EQ(written[static_cast<size_t>(r * rows + c)], facade.IsBlack(r, c) ? 1 : 0)
                            << "cell (" << c << ", " << r << ")";
            }
}
