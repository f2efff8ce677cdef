#pragma once
// Compression with our encoder and inflation with zlib, the independent reader.

#include "raster/deflate/Deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Varno::Common::Deflate::Testing {

inline void AppendTo(void* context, const uint8_t* data, size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), data, data + size);
}

// Compresses input, handing it to Write in pieces of the given sizes (cycled;
// an empty list means one piece).
inline std::vector<uint8_t> Compress(const std::vector<uint8_t>& input, const std::vector<size_t>& pieces = {},
                                     size_t rowLength = 0) {
    std::vector<uint8_t> out;
    TDeflateEncoder encoder(AppendTo, &out);
    encoder.SetRowLength(rowLength);
    size_t at = 0, k = 0;
    while (at < input.size()) {
        size_t n = pieces.empty() ? input.size() : pieces[k++ % pieces.size()];
        n = std::min(n, input.size() - at);
        encoder.Write(input.data() + at, n);
        at += n;
    }
    encoder.Finish();
    if (encoder.TotalOut() != out.size() || encoder.TotalIn() != input.size())
        throw std::runtime_error("byte counts disagree");
    return out;
}

// Inflates a complete zlib stream; throws with zlib's message when the stream
// is invalid, has a wrong Adler-32, or has bytes after its end.
inline std::vector<uint8_t> Inflate(const std::vector<uint8_t>& compressed) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw std::runtime_error("inflateInit");
    std::vector<uint8_t> out;
    uint8_t buffer[65536];
    z.next_in = const_cast<Bytef*>(compressed.data());
    z.avail_in = uInt(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    const std::string message = z.msg ? z.msg : "";
    const uInt left = z.avail_in;
    inflateEnd(&z);
    if (status != Z_STREAM_END) throw std::runtime_error("inflate failed: " + std::to_string(status) + " " + message);
    if (left != 0) throw std::runtime_error("bytes after the end of the zlib stream");
    return out;
}

inline std::vector<uint8_t> ZlibLevel7(const std::vector<uint8_t>& input) {
    z_stream z{};
    if (deflateInit2(&z, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    std::vector<uint8_t> out(deflateBound(&z, uLong(input.size())));
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = uInt(input.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace Varno::Common::Deflate::Testing
