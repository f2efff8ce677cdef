// Text to module grid, Tessera against libqrencode, in one run. For each
// case both encoders run in interleaved batches; the median time per
// encoding of each is printed as (bench/support/BenchTiming.h)
//   CASE tessera=MEDIAN_US peer=MEDIAN_US ratio=R
// with R = libqrencode's median over ours.
//
// Our side is the encoder's facade: a fresh TQRCodeSymbol, Encoding and
// QuietZone set first and Data last, and the grid read through IsBlack.
// libqrencode's side: QRinput_new2(0, QR_ECLEVEL_L), one QRinput_append in
// the same mode, QRcode_encodeInput, its grid read, freed. What a user of the
// C API pays is bench/capi's.

#include <qrencode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchTiming.h"
#include "encoder/QRCodeSymbol.h"

using Varno::Common::QRCode::TQRCodeSymbol;

namespace {

struct TCase {
    const char* Name;
    std::string Text; // ASCII: the same bytes for both encoders
    uint8_t Encoding;
    QRencodeMode Mode;
    int ExpectedVersion;
};

volatile long GSink = 0;

long TesseraOnce(const std::u16string& text, uint8_t encoding) {
    TQRCodeSymbol symbol;
    symbol.SetEncoding(encoding);
    symbol.SetQuietZone(4);
    symbol.SetData(text);
    long dark = 0;
    const int32_t n = symbol.GetRows();
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) dark += symbol.IsBlack(r, c);
    return dark;
}

long QrencodeOnce(const std::string& text, QRencodeMode mode, int* version) {
    QRinput* input = QRinput_new2(0, QR_ECLEVEL_L);
    if (input == nullptr || QRinput_append(input, mode, static_cast<int>(text.size()),
                                           reinterpret_cast<const unsigned char*>(text.data())) != 0) {
        std::fprintf(stderr, "libqrencode refused the input\n");
        std::exit(1);
    }
    QRcode* code = QRcode_encodeInput(input);
    if (code == nullptr) {
        std::fprintf(stderr, "libqrencode could not encode\n");
        std::exit(1);
    }
    long dark = 0;
    const int n = code->width;
    for (int i = 0; i < n * n; ++i) dark += code->data[i] & 1;
    *version = code->version;
    QRcode_free(code);
    QRinput_free(input);
    return dark;
}

void Run(const TCase& c, int samples) {
    const std::u16string wide(c.Text.begin(), c.Text.end());
    int version = 0;
    TQRCodeSymbol probe;
    probe.SetEncoding(c.Encoding);
    probe.SetData(wide);
    if ((probe.GetRows() - 8 - 17) / 4 != c.ExpectedVersion) {
        std::fprintf(stderr, "%s: unexpected version\n", c.Name);
        std::exit(1);
    }
    QrencodeOnce(c.Text, c.Mode, &version);
    if (version != c.ExpectedVersion) {
        std::fprintf(stderr, "%s: libqrencode chose version %d\n", c.Name, version);
        std::exit(1);
    }
    const Bench::TPairMedians medians =
        Bench::CompareInterleaved([&] { GSink = GSink + TesseraOnce(wide, c.Encoding); },
                                  [&] { GSink = GSink + QrencodeOnce(c.Text, c.Mode, &version); }, samples);
    Bench::PrintCase(c.Name, medians);
}

std::string RandomText(const char* alphabet, size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    const std::string a(alphabet);
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(a[rng() % a.size()]);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    const int samples = argc > 1 ? std::max(3, std::atoi(argv[1])) : 201;
    const char* letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?-";
    const TCase cases[] = {
        {"alphanumeric_11_v1", "HELLO WORLD", 2, QR_MODE_AN, 1},
        {"bytes_100_v5", RandomText(letters, 100, 1), 4, QR_MODE_8, 5},
        {"bytes_500_v15", RandomText(letters, 500, 2), 4, QR_MODE_8, 15},
        {"bytes_2953_v40", RandomText(letters, 2953, 3), 4, QR_MODE_8, 40},
        {"digits_7089_v40", RandomText("0123456789", 7089, 4), 1, QR_MODE_NUM, 40},
    };
    for (const TCase& c : cases) Run(c, samples);
    return 0;
}
