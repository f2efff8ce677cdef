// Text to finished PNG in memory: tessera's generator against libqrencode
// (encode) + libpng (RGB, Sub filter only, zlib level 7), in one run.
// Prints (bench/support/BenchTiming.h):
//   CASE tessera=MEDIAN_US peer=MEDIAN_US ratio=R size_tessera=N size_peer=M
// (ratio = peer's median over ours: above 1 means tessera is faster). The C
// API's own picture cases are bench/capi's; this one is the generator below it.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <qrencode.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/BenchTiming.h"
#include "foundation/streams/MemoryStream.h"
#include "generator/QCodeGenerator.h"

namespace {

const char kText[] = "https://example.com/tessera/benchmark?item=1234567890";

size_t TesseraPng(int32_t size) {
    QRCodeGenerator::TQCodeGenerator generator;
    generator.SetSize(size);
    generator.SetData(std::u16string(std::begin(kText), std::end(kText) - 1));
    Varno::Common::Streams::TMemoryStream stream;
    QRCodeGenerator::TStreamDestination destination(stream);
    generator.SavePNG(destination);
    return static_cast<size_t>(stream.GetSize());
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The same job with the peers: encode, draw the quiet zone and scale by
// nearest neighbour into RGB rows, write with libpng.
size_t PeerPng(int32_t size) {
    QRcode* code = QRcode_encodeString(kText, 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!code) throw std::runtime_error("qrencode failed");
    const int quiet = 4, modules = code->width + 2 * quiet;
    std::vector<int> moduleOf(static_cast<size_t>(size));
    for (int x = 0; x < size; ++x) moduleOf[x] = static_cast<int>(static_cast<int64_t>(x) * modules / size) - quiet;
    auto dark = [&](int row, int column) {
        return row >= 0 && column >= 0 && row < code->width && column < code->width &&
               (code->data[row * code->width + column] & 1);
    };

    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> row(static_cast<size_t>(size) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        QRcode_free(code);
        throw std::runtime_error("libpng failed");
    }
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 7);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) {
        const int moduleRow = moduleOf[y];
        for (int x = 0; x < size; ++x) {
            const uint8_t value = dark(moduleRow, moduleOf[x]) ? 0 : 255;
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = value;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    QRcode_free(code);
    return out.size();
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 201;
    for (int32_t size : {200, 1000}) {
        size_t ours = 0, theirs = 0;
        // Batches of about 10 ms, interleaved: each side runs as a loop of
        // pictures would, and both see the same machine load.
        const Bench::TPairMedians medians = Bench::CompareInterleaved(
            [&] { ours = TesseraPng(size); }, [&] { theirs = PeerPng(size); }, size > 500 ? runs / 3 : runs, 10000);
        Bench::PrintCase("png_" + std::to_string(size) + "x" + std::to_string(size), medians,
                         " size_tessera=" + std::to_string(ours) + " size_peer=" + std::to_string(theirs));
    }
    return 0;
}
