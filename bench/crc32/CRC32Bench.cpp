// Prints, per size of a PNG chunk's type and data (IHDR, the IDAT of small
// and middle-sized symbols, a full 65,535-byte IDAT), the median time of our
// CRC-32 and of zlib's crc32 over the same bytes (bench/support/BenchTiming.h):
//   CASE tessera=MEDIAN_US peer=MEDIAN_US ratio=R bytes=N
// Both checksums must agree, or the benchmark fails.

#include "bench/support/BenchTiming.h"
#include "foundation/crc32/CRC32.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

int main() {
    struct TCase {
        const char* Name;
        size_t Bytes; // chunk type and data
    };
    const TCase cases[] = {
        {"crc32_ihdr", 4 + 13},          {"crc32_idat_small", 4 + 300},  {"crc32_idat_medium", 4 + 6000},
        {"crc32_idat_large", 4 + 40000}, {"crc32_idat_full", 4 + 65535},
    };
    std::mt19937 random(21);
    volatile uint32_t sink = 0;
    for (const TCase& c : cases) {
        // Compressed image data looks random to a checksum.
        std::vector<uint8_t> data(c.Bytes);
        for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
        const uint32_t ours = Varno::Common::CRC32::CRC32(data.data(), data.size());
        const auto zlib = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
        if (ours != zlib) {
            std::fprintf(stderr, "%s: CRC-32 %08X, zlib %08X\n", c.Name, ours, zlib);
            return 1;
        }
        const Bench::TPairMedians medians = Bench::CompareInterleaved(
            [&] { sink = sink + Varno::Common::CRC32::CRC32(data.data(), data.size()); },
            [&] { sink = sink + static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))); }, 41);
        Bench::PrintCase(c.Name, medians, " bytes=" + std::to_string(c.Bytes));
    }
    return 0;
}
