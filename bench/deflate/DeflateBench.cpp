// Prints, per picture, the median time of our encoder and of zlib at level 7
// (window 15, memory level 8, default strategy, as the PNG writer used it)
// over the same Sub-filtered rows, with the ratio zlib/ours and both sizes
// (bench/support/BenchTiming.h):
//   CASE tessera=MEDIAN_US peer=MEDIAN_US ratio=R size_tessera=N size_peer=M
// Both run in the same process, alternately, so that load on the machine
// affects both alike.

#include "bench/support/BenchTiming.h"
#include "raster/deflate/Deflate.h"
#include "tests/raster/deflate/SubFilteredPicture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Varno::Common::Deflate;
using Testing::TFilteredPicture;

namespace {

void Append(void* context, const uint8_t* data, size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), data, data + size);
}

size_t Ours(const TFilteredPicture& picture, std::vector<uint8_t>& out) {
    out.clear();
    TDeflateEncoder encoder(Append, &out);
    encoder.SetRowLength(picture.RowLength());
    for (size_t r = 0; r < picture.Height; ++r) encoder.Write(picture.Row(r), picture.RowLength());
    encoder.Finish();
    return out.size();
}

size_t Zlib7(const TFilteredPicture& picture, std::vector<uint8_t>& out) {
    z_stream z{};
    if (deflateInit2(&z, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    out.resize(deflateBound(&z, uLong(picture.Data.size())));
    z.next_in = const_cast<Bytef*>(picture.Data.data());
    z.avail_in = uInt(picture.Data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    const size_t size = z.total_out;
    deflateEnd(&z);
    out.resize(size);
    return size;
}

void RunCase(const char* name, const TFilteredPicture& picture, int repetitions) {
    std::vector<uint8_t> ours, zlib;
    ours.reserve(picture.Data.size() + 1024);
    std::vector<double> oursTimes, zlibTimes;
    size_t oursSize = 0, zlibSize = 0;
    for (int i = 0; i < repetitions; ++i) {
        oursTimes.push_back(Bench::TimeMicroseconds([&] { oursSize = Ours(picture, ours); }));
        zlibTimes.push_back(Bench::TimeMicroseconds([&] { zlibSize = Zlib7(picture, zlib); }));
    }
    // A size means nothing unless the stream inflates to the input.
    std::vector<uint8_t> inflated(picture.Data.size());
    uLongf inflatedSize = uLongf(inflated.size());
    if (uncompress(inflated.data(), &inflatedSize, ours.data(), uLong(ours.size())) != Z_OK ||
        inflatedSize != picture.Data.size() || inflated != picture.Data) {
        std::printf("%s FAILED: our stream does not inflate to the input\n", name);
        std::exit(1);
    }
    Bench::PrintCase(name, {Bench::Median(oursTimes), Bench::Median(zlibTimes)},
                     " size_tessera=" + std::to_string(oursSize) + " size_peer=" + std::to_string(zlibSize));
}

} // namespace

int main(int argc, char** argv) {
    // An optional argument scales the repetitions (1 = default).
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    struct TCase {
        const char* Name;
        size_t Modules, Size;
        int Repetitions;
    };
    // 7-pixel modules (size = modules × 7), and QR module counts that the size does not divide.
    const TCase cases[] = {
        {"qr203_7px", 29, 203, 401},      {"qr200_37mod", 37, 200, 401}, {"qr1001_7px", 143, 1001, 41},
        {"qr1000_185mod", 185, 1000, 41}, {"qr2002_7px", 286, 2002, 11}, {"qr2000_185mod", 185, 2000, 11},
        {"qr200_1px", 200, 200, 101},
    };
    for (const TCase& c : cases)
        RunCase(c.Name, Testing::QRLikePicture(c.Modules, c.Size, 1234), c.Repetitions * scale);
    RunCase("noise200", Testing::NoisePicture(200, 99), 41 * scale);
    RunCase("noise1000", Testing::NoisePicture(1000, 99), 5 * scale);
    return 0;
}
