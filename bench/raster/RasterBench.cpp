// Writing QR-like two-colour pictures (7-pixel modules) as PNG, ours against
// libpng writing the same RGB image with filter Sub and zlib level 7, in one
// run; then ForRowRanges on a 4,000-row pane with 1, 2, 4 and 8 workers.
//
// Output lines (bench/support/BenchTiming.h):
//   CASE tessera=MEDIAN_US peer=MEDIAN_US ratio=R size_tessera=N size_peer=M
//   ROWS workers=N median_us=T speedup=S
// R is libpng's median over ours (above 1: we are faster).

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchTiming.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/Raster.h"
#include "raster/png/ImageDataCompressor.h"

using namespace Varno::Common::Raster;
using Bench::Median;
using Bench::TimeMicroseconds;

namespace {

// A QR-like picture: a random module grid (fixed seed), 7 pixels a module, black on white.
void DrawQrLike(TRaster& raster, int32_t side) {
    raster.SetSize(side, side, false);
    raster.LockPane(rpRGB);
    const int32_t modules = (side + 6) / 7;
    std::mt19937 random(2024);
    std::vector<uint8_t> grid(static_cast<size_t>(modules) * modules);
    for (auto& cell : grid) cell = random() & 1;
    for (int32_t y = 0; y < side; ++y) {
        uint8_t* row = raster.PaneRow(rpRGB, y);
        for (int32_t x = 0; x < side; ++x)
            std::memset(row + 3 * x, grid[static_cast<size_t>((y / 7) * modules + x / 7)] ? 0 : 255, 3);
    }
}

struct TPngBuffer {
    std::vector<uint8_t> Bytes;
};

void WriteToBuffer(png_structp png, png_bytep data, png_size_t length) {
    auto* buffer = static_cast<TPngBuffer*>(png_get_io_ptr(png));
    buffer->Bytes.insert(buffer->Bytes.end(), data, data + length);
}
void FlushNothing(png_structp) {}

// libpng writes the same picture, given as ready RGB rows.
size_t WriteWithLibpng(const std::vector<png_bytep>& rows, int32_t width, int32_t height) {
    TPngBuffer buffer;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fprintf(stderr, "libpng failed\n");
        return 0;
    }
    png_set_write_fn(png, &buffer, WriteToBuffer, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 7);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return buffer.Bytes.size();
}

size_t WriteWithTessera(TRaster& raster, Png::TImageDataCompressorFactory compressor) {
    Varno::Common::Streams::TMemoryStream stream;
    raster.SavePNGImageToStream(stream, compressor);
    return static_cast<size_t>(stream.GetSize());
}

void BenchPng(const char* name, int32_t side, int runs, Png::TImageDataCompressorFactory compressor) {
    TRaster raster;
    DrawQrLike(raster, side);
    std::vector<std::vector<uint8_t>> rgb(static_cast<size_t>(side));
    std::vector<png_bytep> rows;
    for (int32_t y = 0; y < side; ++y) {
        const uint8_t* bgr = raster.PaneRow(rpRGB, y);
        auto& row = rgb[static_cast<size_t>(y)];
        row.resize(3 * static_cast<size_t>(side));
        for (int32_t x = 0; x < side; ++x) {
            row[3 * x] = bgr[3 * x + 2];
            row[3 * x + 1] = bgr[3 * x + 1];
            row[3 * x + 2] = bgr[3 * x];
        }
        rows.push_back(row.data());
    }
    size_t ours = 0, theirs = 0;
    std::vector<double> oursUs, theirsUs;
    for (int warm = 0; warm < 2; ++warm) {
        ours = WriteWithTessera(raster, compressor);
        theirs = WriteWithLibpng(rows, side, side);
    }
    // Interleaved, so that both see the same machine load.
    for (int i = 0; i < runs; ++i) {
        oursUs.push_back(TimeMicroseconds([&] { ours = WriteWithTessera(raster, compressor); }));
        theirsUs.push_back(TimeMicroseconds([&] { theirs = WriteWithLibpng(rows, side, side); }));
    }
    const double a = Median(oursUs), b = Median(theirsUs);
    Bench::PrintCase(name, {a, b}, " size_tessera=" + std::to_string(ours) + " size_peer=" + std::to_string(theirs));
}

// The composition split over 1, 2, 4 and 8 workers: a 4,000-row picture
// (work heavy enough to show the split) and 1,025-row pictures from narrow to
// wide (where starting threads may cost more than it saves).
void BenchRows(int32_t width, int32_t height) {
    TRaster raster;
    raster.SetSize(width, height, false);
    raster.LockPane(rpRGB);
    raster.InitPane(rpAlpha);
    raster.InitPane(rpBetha);
    raster.InitPane(rpAlphaBetha);
    std::mt19937 random(7);
    for (TRasterPane pane : {rpRGB, rpAlpha, rpBetha}) {
        uint8_t* bytes = raster.GetPane(pane)->Bytes() + kPaneHeaderSize;
        for (int32_t i = 0; i < raster.PaneSize() - kPaneHeaderSize; ++i) bytes[i] = static_cast<uint8_t>(random());
    }
    double single = 0;
    for (int32_t workers : {1, 2, 4, 8}) {
        raster.SetThreadCount(workers);
        std::vector<double> times;
        for (int i = 0; i < 15; ++i)
            times.push_back(
                TimeMicroseconds([&] { raster.ForRowRanges(&TRaster::ComposeRows, &raster, raster.GetHeight()); }));
        const double median = Median(times);
        if (workers == 1) single = median;
        std::printf("ROWS %dx%d workers=%d median_us=%.1f speedup=%.2f\n", width, height, workers, median,
                    single / median);
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool both = argc > 1 && std::string(argv[1]) == "--both";
    BenchPng("png_200x200", 200, 301, &Png::CreateDeflateCompressor);
    BenchPng("png_2000x2000", 2000, 21, &Png::CreateDeflateCompressor);
    if (both) {
        BenchPng("png_200x200_zlib", 200, 301, &Png::CreateZlibCompressor);
        BenchPng("png_2000x2000_zlib", 2000, 21, &Png::CreateZlibCompressor);
    }
    BenchRows(1500, 4000);
    for (const int32_t width : {8, 32, 64, 128, 512}) BenchRows(width, 1025);
    return 0;
}
