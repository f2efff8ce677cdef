/*
 * Takes a PNG file apart for the tests. SplitChunks walks the file and notes for each chunk
 * whether its CRC matches; its list goes to InflateImageData, which joins the IDAT parts and
 * returns the filtered rows that were compressed. PngCheck is independent of both and hands the
 * whole file to the external pngcheck program. A broken layout or zlib stream throws, while a
 * wrong CRC is just recorded.
 */
#include "PngChunks.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <stdexcept>

#include "ChildProcess.h"
#include "FileText.h"

namespace Testing {

namespace {

uint32_t BigEndian(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

} // namespace

std::vector<TChunk> SplitChunks(const std::vector<uint8_t>& file) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0) throw std::runtime_error("no PNG signature");
    std::vector<TChunk> chunks;
    size_t offset = 8;
    while (offset < file.size()) {
        // The 12 bytes are the length, type and CRC around the data, so even a chunk without data
        // needs them.
        if (offset + 12 > file.size()) throw std::runtime_error("truncated chunk");
        const uint32_t length = BigEndian(file.data() + offset);
        if (offset + 12 + length > file.size()) throw std::runtime_error("chunk longer than the file");
        TChunk chunk;
        chunk.Type.assign(reinterpret_cast<const char*>(file.data() + offset + 4), 4);
        chunk.Data.assign(file.begin() + static_cast<std::ptrdiff_t>(offset + 8),
                          file.begin() + static_cast<std::ptrdiff_t>(offset + 8 + length));
        // The CRC covers the 4 type bytes and the data, but not the length field.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + offset + 4, 4 + length));
        chunk.CrcOk = crc == BigEndian(file.data() + offset + 8 + length);
        chunks.push_back(std::move(chunk));
        offset += 12 + length;
    }
    return chunks;
}

std::vector<uint8_t> InflateImageData(const std::vector<TChunk>& chunks) {
    std::vector<uint8_t> compressed;
    for (const TChunk& chunk : chunks)
        if (chunk.Type == "IDAT") compressed.insert(compressed.end(), chunk.Data.begin(), chunk.Data.end());
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw std::runtime_error("inflateInit failed");
    stream.next_in = compressed.data();
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::vector<uint8_t> out;
    std::array<uint8_t, 65536> buffer;
    int result;
    do {
        stream.next_out = buffer.data();
        stream.avail_out = buffer.size();
        // When the input ends before the zlib stream does, inflate returns Z_BUF_ERROR, so
        // truncated data throws here instead of looping forever.
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            inflateEnd(&stream);
            throw std::runtime_error("inflate failed: " + std::to_string(result));
        }
        // avail_out is the unused rest of the buffer, so the last round may add a partial block.
        out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
    } while (result != Z_STREAM_END);
    const bool trailing = stream.avail_in != 0;
    inflateEnd(&stream);
    if (trailing) throw std::runtime_error("bytes after the end of the zlib stream");
    return out;
}

std::string PngCheck(const std::vector<uint8_t>& file, const std::filesystem::path& folder) {
    const std::filesystem::path name = folder / "check.png";
    TesseraTest::WriteFile(name, std::string(file.begin(), file.end()));
    TesseraTest::TChildStart start;
    start.ErrorToOutput = true;
    const TesseraTest::TChildRun run = TesseraTest::RunShell("pngcheck -q '" + name.string() + "'", start);
    // Removed before the verdict is looked at, so a rejected file does not stay behind either.
    std::filesystem::remove(name);
    if (run.ExitCode != 0)
        return run.Out.empty() ? "pngcheck failed with status " + std::to_string(run.ExitCode) : run.Out;
    return {};
}

} // namespace Testing
