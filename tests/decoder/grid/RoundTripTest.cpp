// The encoder's symbols read back: every version, level and mask, each
// filled to most of its capacity in numeric, alphanumeric, ISO-8859-1 byte
// or mixed segments (Kanji among them); and the same symbols transposed, as a
// mirrored picture gives them.

#include <gtest/gtest.h>

#include <string>

#include "GridFixtures.h"

#include "decoder/grid/GridDecode.h"

using namespace Varno::Common;
using QRDecoder::DecodeGrid;
using QRDecoder::TGridFailure;
using QRDecoder::TModuleGrid;

namespace {

struct TFilling {
    std::string Text; // UTF-8
    QRCode::TQRCodeEncoding Encoding;
    bool Optimal;
    bool Eci = false;
};

// A text of the kind (0 .. 3) that fills about four fifths of the data codewords.
TFilling Filling(int32_t kind, int32_t dataCodewords, int32_t seed) {
    const int64_t bits = 8 * static_cast<int64_t>(dataCodewords) * 4 / 5 - 32;
    TFilling f{"", QRCode::qrNumeric, false};
    switch (kind) {
    case 0:
        for (int64_t i = 0; i < bits * 3 / 10; ++i) f.Text += static_cast<char>('0' + (i * 7 + seed) % 10);
        break;
    case 1:
        f.Encoding = QRCode::qrAlphanumeric;
        for (int64_t i = 0; i < bits * 2 / 11; ++i)
            f.Text += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:"[(i * 11 + seed) % 45];
        break;
    case 2: // ISO-8859-1: every "é" before an ASCII letter, which is no UTF-8
        f.Encoding = QRCode::qrISO88591;
        for (int64_t i = 0; i < bits / 8 - 1; i += 2)
            f.Text += i % 6 == 0 ? "\xC3\xA9"
                                   "a"
                                 : "xY";
        break;
    default: // Kanji (behind the ECI header, on odd seeds), digits and small letters: several segments
        f.Encoding = QRCode::qrUTF8NoBOM;
        f.Optimal = true;
        f.Eci = seed % 2 == 1;
        for (int64_t used = 0; used + 230 < bits; used += 230)
            f.Text += "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88"
                      "1234567890abc";
        if (f.Text.empty())
            f.Text = "\xE6\x97\xA5"
                     "12";
        break;
    }
    return f;
}

} // namespace

TEST(GridRoundTrip, EveryVersionLevelAndMask) {
    for (int32_t version = 1; version <= 40; ++version)
        for (int32_t level = 0; level < 4; ++level) {
            const int32_t data = QRCode::Detail::BlockLayout(version, level).DataCodewords;
            for (int32_t mask = 0; mask < 8; ++mask) {
                const int32_t kind = (version + level + mask) % 4;
                const TFilling f = Filling(kind, data, version + mask);
                QRCode::TSymbolOptions o;
                o.Level = level;
                o.FixedVersion = version;
                o.Mask = mask;
                o.OptimalSegments = f.Optimal;
                o.Eci = f.Eci;
                const TModuleGrid grid = Testing::EncodedGrid(f.Text, f.Encoding, o);
                const QRDecoder::TGridResult r = DecodeGrid(grid);
                ASSERT_TRUE(r.Symbol) << "version " << version << " level " << level << " mask " << mask << " failure "
                                      << static_cast<int>(r.Failure);
                EXPECT_EQ(r.Symbol->Text, f.Text) << version << "-" << level << " mask " << mask;
                EXPECT_EQ(r.Symbol->Version, version);
                EXPECT_EQ(static_cast<int32_t>(r.Symbol->Level), level);
                EXPECT_EQ(r.Symbol->Mask, mask);
                EXPECT_EQ(r.Symbol->CorrectedCodewords, 0);
                EXPECT_FALSE(r.Symbol->Mirrored);
            }
        }
}

// A mirrored symbol is the transpose of its grid: read only with tryMirrored,
// its corners those of the grid as it lies.
TEST(GridRoundTrip, TransposedGridReadsMirrored) {
    for (const int32_t version : {1, 6, 7, 23, 40}) {
        QRCode::TSymbolOptions o;
        o.FixedVersion = version;
        o.Level = version % 4;
        const std::string text = "Mirror image " + std::to_string(version);
        const TModuleGrid grid = Testing::EncodedGrid(text, QRCode::qrAuto, o);
        TModuleGrid transposed = grid;
        for (int32_t y = 0; y < grid.Side; ++y)
            for (int32_t x = 0; x < grid.Side; ++x)
                transposed.Dark[static_cast<size_t>(x * grid.Side + y)] =
                    grid.Dark[static_cast<size_t>(y * grid.Side + x)];
        const QRDecoder::TGridResult r = DecodeGrid(transposed);
        ASSERT_TRUE(r.Symbol) << version;
        EXPECT_EQ(r.Symbol->Text, text);
        EXPECT_TRUE(r.Symbol->Mirrored);
        const double s = grid.Side;
        const QRDecoder::TPoint expected[4] = {{0, 0}, {0, s}, {s, s}, {s, 0}};
        for (int32_t c = 0; c < 4; ++c) {
            EXPECT_EQ(r.Symbol->Corners[c].X, expected[c].X) << c;
            EXPECT_EQ(r.Symbol->Corners[c].Y, expected[c].Y) << c;
        }
        EXPECT_FALSE(DecodeGrid(transposed, false).Symbol) << version;

        const QRDecoder::TGridResult upright = DecodeGrid(grid);
        ASSERT_TRUE(upright.Symbol);
        EXPECT_FALSE(upright.Symbol->Mirrored);
        EXPECT_EQ(upright.Symbol->Corners[1].X, s);
        EXPECT_EQ(upright.Symbol->Corners[1].Y, 0);
    }
}

// Grids that are no symbol's: the wrong side, sizes that do not match it.
TEST(GridRoundTrip, InconsistentGridsAreBadSide) {
    TModuleGrid g;
    for (const int32_t side : {0, 17, 20, 22, 23, 24, 181, -21}) {
        g.Side = side;
        g.Dark.assign(side > 0 ? static_cast<size_t>(side * side) : 0, 0);
        EXPECT_EQ(DecodeGrid(g).Failure, TGridFailure::BadSide) << side;
    }
    g = Testing::EncodedGrid("1", QRCode::qrAuto, {});
    ASSERT_TRUE(DecodeGrid(g).Symbol);
    g.Unsure.assign(3, 1);
    EXPECT_EQ(DecodeGrid(g).Failure, TGridFailure::BadSide);
    g.Unsure.clear();
    g.Dark.pop_back();
    EXPECT_EQ(DecodeGrid(g).Failure, TGridFailure::BadSide);
}
