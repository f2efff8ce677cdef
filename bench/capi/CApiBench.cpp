// What a user of libtessera pays, through tessera.h, against black-box peers,
// in one run (see bench/support/BenchTiming.h for the line format):
//
// grid  text to module grid: tessera_generator_new, tessera_set_encoding,
//       tessera_set_data_utf8, tessera_get_matrix, tessera_free,
//       tessera_generator_free; against libqrencode: QRinput_new2(0, L), one
//       QRinput_append in the same mode, QRcode_encodeInput, both freed.
// png   text to a PNG in memory through tessera_save_png_stream, against
//       libqrencode + the same nearest-neighbour scaling (quiet zone 4) +
//       libpng (RGB, Sub filter only, zlib level 7).
// file  text to a 200 x 200 PNG file through tessera_save_png_file, replacing
//       the file each time, against the floor of any atomic save: the same
//       bytes written to a new file in the same folder, renamed over a target;
//       and (_vs_fsync) against that floor with the file flushed to the disk
//       before the rename, the floor of a save that survives a power loss;
//       and (_new) to a new file each time against the same bytes written to
//       a new file and renamed onto a new name.
//
// levels  the grid at each error-correction level (tessera_set_error_correction)
//       against libqrencode at the same level, one segment in the same mode.
// optimize  the grid with optimal segments (tessera_set_segments, and the ECI
//       header for text beyond ISO-8859-1) against libqrencode's own mode
//       splitting (QRcode_encodeString, hint QR_MODE_8, case-sensitive), on
//       real texts; each line also gives both versions and the version of one
//       segment (version=, peer_version=, single_version=).
//
// Usage: tessera_bench_capi [grid|png|file|levels|optimize ...] [--samples N] [--folder DIR]
// (all groups by default; DIR: where the file group writes, default /tmp).

#include <fcntl.h>
#include <png.h>
#include <qrencode.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/BenchTiming.h"
#include "tessera.h"

namespace {

volatile long GSink = 0;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "tessera_bench_capi: %s\n", message.c_str());
    std::exit(1);
}

void Check(int32_t result, const char* call) {
    if (result != TESSERA_OK) Fail(std::string(call) + " failed: " + tessera_error_description());
}

std::string RandomText(const char* alphabet, size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    const std::string a(alphabet);
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(a[rng() % a.size()]);
    return s;
}

// A typical link: 44 bytes, version 3 in byte mode.
const std::string kUrl = "https://example.com/shop/item?id=12345678901";
static_assert(sizeof "https://example.com/shop/item?id=12345678901" == 45);

// ---- grid

struct TGridCase {
    const char* Name;
    std::string Text; // ASCII: the same bytes for both
    int32_t Encoding;
    QRencodeMode Mode;
    int Version;
};

// The extensions a case sets; all off by default.
struct TExtensions {
    int32_t Level = TESSERA_LEVEL_L;
    int32_t Segments = TESSERA_SEGMENTS_SINGLE;
    int32_t Eci = 0;
};

// Returns the grid's side plus one of its cells, so that nothing is left unread.
long TesseraGrid(const TGridCase& c, int32_t* side = nullptr, const TExtensions* extensions = nullptr) {
    tessera_generator* generator = tessera_generator_new();
    if (!generator) Fail("tessera_generator_new failed");
    if (extensions) {
        Check(tessera_set_error_correction(generator, extensions->Level), "tessera_set_error_correction");
        Check(tessera_set_segments(generator, extensions->Segments), "tessera_set_segments");
        Check(tessera_set_eci(generator, extensions->Eci), "tessera_set_eci");
    }
    Check(tessera_set_encoding(generator, c.Encoding), "tessera_set_encoding");
    Check(tessera_set_data_utf8(generator, c.Text.data(), c.Text.size()), "tessera_set_data_utf8");
    int32_t rows = 0, columns = 0;
    uint8_t* cells = nullptr;
    Check(tessera_get_matrix(generator, &rows, &columns, &cells), "tessera_get_matrix");
    const long result = rows + cells[static_cast<size_t>(rows / 2) * static_cast<size_t>(columns) + 4];
    if (side) *side = rows;
    tessera_free(cells);
    tessera_generator_free(generator);
    return result;
}

QRcode* PeerSymbol(const std::string& text, QRencodeMode mode, QRecLevel level = QR_ECLEVEL_L) {
    QRinput* input = QRinput_new2(0, level);
    if (!input || QRinput_append(input, mode, static_cast<int>(text.size()),
                                 reinterpret_cast<const unsigned char*>(text.data())) != 0)
        Fail("libqrencode refused the input");
    QRcode* code = QRcode_encodeInput(input);
    QRinput_free(input);
    if (!code) Fail("libqrencode could not encode");
    return code;
}

long PeerGrid(const TGridCase& c, int* version = nullptr, QRecLevel level = QR_ECLEVEL_L) {
    QRcode* code = PeerSymbol(c.Text, c.Mode, level);
    const long result = code->width + (code->data[(code->width / 2) * code->width] & 1);
    if (version) *version = code->version;
    QRcode_free(code);
    return result;
}

void RunGrid(int samples) {
    const char* letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?-";
    const TGridCase cases[] = {
        {"capi_grid_alphanumeric_11_v1", "HELLO WORLD", TESSERA_ENCODING_ALPHANUMERIC, QR_MODE_AN, 1},
        {"capi_grid_url_44_v3", kUrl, TESSERA_ENCODING_UTF8, QR_MODE_8, 3},
        {"capi_grid_bytes_100_v5", RandomText(letters, 100, 1), TESSERA_ENCODING_UTF8, QR_MODE_8, 5},
        {"capi_grid_bytes_500_v15", RandomText(letters, 500, 2), TESSERA_ENCODING_UTF8, QR_MODE_8, 15},
        {"capi_grid_bytes_2953_v40", RandomText(letters, 2953, 3), TESSERA_ENCODING_UTF8, QR_MODE_8, 40},
        {"capi_grid_digits_7089_v40", RandomText("0123456789", 7089, 4), TESSERA_ENCODING_NUMERIC, QR_MODE_NUM, 40},
    };
    for (const TGridCase& c : cases) {
        int32_t side = 0;
        int peerVersion = 0;
        TesseraGrid(c, &side);
        PeerGrid(c, &peerVersion);
        // Both must make the symbol the case names (quiet zone 4 on our side).
        if ((side - 8 - 17) / 4 != c.Version || peerVersion != c.Version)
            Fail(std::string(c.Name) + ": unexpected version");
        const Bench::TPairMedians medians = Bench::CompareInterleaved([&] { GSink = GSink + TesseraGrid(c); },
                                                                      [&] { GSink = GSink + PeerGrid(c); }, samples);
        Bench::PrintCase(c.Name, medians);
    }
}

// ---- levels

void RunLevels(int samples) {
    const char* letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?-";
    const QRecLevel peerLevels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    // The most bytes version 40 holds in byte mode at each level.
    const size_t largest[] = {2953, 2331, 1663, 1273};
    for (int32_t level = TESSERA_LEVEL_L; level <= TESSERA_LEVEL_H; ++level) {
        const std::string name = std::string("capi_grid_level_") + "LMQH"[level] + "_";
        const TGridCase cases[] = {
            {"alphanumeric_11", "HELLO WORLD", TESSERA_ENCODING_ALPHANUMERIC, QR_MODE_AN, 0},
            {"url_44", kUrl, TESSERA_ENCODING_UTF8, QR_MODE_8, 0},
            {"bytes_500", RandomText(letters, 500, 2), TESSERA_ENCODING_UTF8, QR_MODE_8, 0},
            {"bytes_v40", RandomText(letters, largest[level], 3), TESSERA_ENCODING_UTF8, QR_MODE_8, 40},
        };
        TExtensions extensions;
        extensions.Level = level;
        for (const TGridCase& c : cases) {
            int32_t side = 0;
            int peerVersion = 0;
            TesseraGrid(c, &side, &extensions);
            PeerGrid(c, &peerVersion, peerLevels[level]);
            const int32_t version = (side - 8 - 17) / 4;
            if (version != peerVersion || (c.Version && version != c.Version))
                Fail(name + c.Name + ": versions differ");
            const Bench::TPairMedians medians =
                Bench::CompareInterleaved([&] { GSink = GSink + TesseraGrid(c, nullptr, &extensions); },
                                          [&] { GSink = GSink + PeerGrid(c, nullptr, peerLevels[level]); }, samples);
            Bench::PrintCase(name + c.Name + "_v" + std::to_string(version), medians);
        }
    }
}

// ---- optimize

long PeerSplitGrid(const std::string& text, int* version = nullptr) {
    QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!code) Fail("libqrencode could not encode");
    const long result = code->width + (code->data[(code->width / 2) * code->width] & 1);
    if (version) *version = code->version;
    QRcode_free(code);
    return result;
}

void RunOptimize(int samples) {
    struct TText {
        const char* Name;
        std::string Text;
        bool Wide; // beyond ISO-8859-1: the ECI header instead of the BOM
    };
    const TText texts[] = {
        {"digits_after_letter", "a" + std::string(2000, '9'), false},
        {"digits_between_letters", "ABC" + std::string(300, '1') + "abc", false},
        {"url_digits", "https://example.com/track?order=12345678901234567890&item=98765432109876543210", false},
        {"url_upper", "HTTPS://EXAMPLE.COM/P/1234567890123456", false},
        {"vcard",
         "BEGIN:VCARD\nVERSION:3.0\nN:Doe;John\nFN:John Doe\nORG:Example Corp\nTEL;TYPE=WORK:+1-555-0100-1234\n"
         "EMAIL:john.doe@example.com\nADR:;;123 Main St;Springfield;IL;62701;USA\nEND:VCARD",
         false},
        {"wifi", "WIFI:S:HomeNetwork5G;T:WPA;P:correct horse battery staple 2024;H:false;;", false},
        {"sepa", "BCD\n002\n1\nSCT\nBICXXXXXX\nJohn Doe\nDE89370400440532013000\nEUR123.45\n\n\nInvoice 2024-000123",
         false},
        {"shipping", "1Z999AA10123456784 SHIPMENT 000000000000123456789012345678901234567890", false},
        {"japanese_address",
         "\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD\xE5\x8D\x83\xE4\xBB\xA3\xE7\x94\xB0\xE5\x8C\xBA\xE4\xB8\xB8\xE3"
         "\x81\xAE\xE5\x86\x85\xE4\xB8\x80\xE4\xB8\x81\xE7\x9B\xAE 100-0005",
         true},
        {"japanese_sentence",
         "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\xE4\xB8\x96\xE7\x95\x8C\xEF\xBC\x81\xE6"
         "\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\xE3\x81"
         "\xA7\xE3\x81\x99\xE3\x80\x82",
         true},
    };
    for (const TText& t : texts) {
        const TGridCase c{t.Name, t.Text, TESSERA_ENCODING_AUTO, QR_MODE_8, 0};
        TExtensions optimal;
        optimal.Segments = TESSERA_SEGMENTS_OPTIMAL;
        optimal.Eci = t.Wide ? 1 : 0;
        int32_t side = 0, singleSide = 0;
        int peerVersion = 0;
        TesseraGrid(c, &side, &optimal);
        TesseraGrid(c, &singleSide);
        PeerSplitGrid(t.Text, &peerVersion);
        const Bench::TPairMedians medians =
            Bench::CompareInterleaved([&] { GSink = GSink + TesseraGrid(c, nullptr, &optimal); },
                                      [&] { GSink = GSink + PeerSplitGrid(t.Text); }, samples);
        Bench::PrintCase(std::string("capi_optimize_") + t.Name, medians,
                         " version=" + std::to_string((side - 25) / 4) + " peer_version=" +
                             std::to_string(peerVersion) + " single_version=" + std::to_string((singleSide - 25) / 4));
    }
}

// ---- png

size_t AppendToVector(void* context, const void* data, size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

void TesseraPng(const std::string& text, int32_t size, std::vector<uint8_t>& out) {
    out.clear();
    tessera_generator* generator = tessera_generator_new();
    if (!generator) Fail("tessera_generator_new failed");
    Check(tessera_set_size(generator, size), "tessera_set_size");
    Check(tessera_set_data_utf8(generator, text.data(), text.size()), "tessera_set_data_utf8");
    const tessera_stream stream{&out, AppendToVector, nullptr, nullptr};
    Check(tessera_save_png_stream(generator, &stream), "tessera_save_png_stream");
    tessera_generator_free(generator);
}

void PeerAppend(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void PeerFlush(png_structp) {}

// The peers' way to the same picture: encode, map every pixel to its module
// (quiet zone 4, module = floor(pixel x modules / size)), write with libpng.
void PeerPng(const std::string& text, int32_t size, std::vector<uint8_t>& out) {
    out.clear();
    QRcode* code = PeerSymbol(text, QR_MODE_8);
    const int quiet = 4, modules = code->width + 2 * quiet;
    std::vector<int> moduleOf(static_cast<size_t>(size));
    for (int x = 0; x < size; ++x) moduleOf[x] = static_cast<int>(static_cast<int64_t>(x) * modules / size) - quiet;
    auto dark = [&](int row, int column) {
        return row >= 0 && column >= 0 && row < code->width && column < code->width &&
               (code->data[row * code->width + column] & 1);
    };
    std::vector<uint8_t> row(static_cast<size_t>(size) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) Fail("libpng failed");
    png_set_write_fn(png, &out, PeerAppend, PeerFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 7);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const uint8_t value = dark(moduleOf[y], moduleOf[x]) ? 0 : 255;
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = value;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    QRcode_free(code);
}

// A picture means nothing unless it reads back: libpng decodes it to size x size RGB.
void CheckReadsBack(const std::vector<uint8_t>& file, int32_t size, const char* who) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()) || image.width != uint32_t(size) ||
        image.height != uint32_t(size))
        Fail(std::string(who) + "'s PNG does not read back");
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        Fail(std::string(who) + "'s PNG does not decode");
}

void RunPng(int samples) {
    for (int32_t size : {200, 1000}) {
        std::vector<uint8_t> ours, theirs;
        ours.reserve(1 << 20);
        theirs.reserve(1 << 20);
        TesseraPng(kUrl, size, ours);
        PeerPng(kUrl, size, theirs);
        CheckReadsBack(ours, size, "tessera");
        CheckReadsBack(theirs, size, "the peer");
        // Batches of about 10 ms: each side runs as a loop of pictures would.
        const Bench::TPairMedians medians =
            Bench::CompareInterleaved([&] { TesseraPng(kUrl, size, ours); }, [&] { PeerPng(kUrl, size, theirs); },
                                      size > 500 ? samples / 3 : samples, 10000);
        Bench::PrintCase("capi_png_" + std::to_string(size) + "x" + std::to_string(size), medians,
                         " size_tessera=" + std::to_string(ours.size()) +
                             " size_peer=" + std::to_string(theirs.size()));
    }
}

// ---- file

void RunFile(int samples, const std::filesystem::path& parent) {
    std::string pattern = (parent / "tessera-bench-capi-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) Fail("cannot make a folder in " + parent.string());
    const std::filesystem::path folder = pattern;
    const std::string target = (folder / "picture.png").string();
    const std::string floorTarget = (folder / "floor.png").string();
    const std::string floorTemporary = (folder / ".floor.png.tmp").string();

    std::vector<uint8_t> bytes;
    TesseraPng(kUrl, 200, bytes);

    auto ours = [&] {
        tessera_generator* generator = tessera_generator_new();
        if (!generator) Fail("tessera_generator_new failed");
        Check(tessera_set_data_utf8(generator, kUrl.data(), kUrl.size()), "tessera_set_data_utf8");
        Check(tessera_save_png_file(generator, target.c_str()), "tessera_save_png_file");
        tessera_generator_free(generator);
    };
    // durable: the file's data reach the disk before the rename (fsync), as a
    // save that survives a power loss needs.
    auto save = [&](bool durable) {
        const int file = ::open(floorTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file < 0 || ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            (durable && ::fsync(file) != 0) || ::close(file) != 0 ||
            ::rename(floorTemporary.c_str(), floorTarget.c_str()) != 0)
            Fail("the floor's save failed");
    };
    ours();
    save(false);
    if (std::filesystem::file_size(target) != bytes.size()) Fail("the saved file differs from the stream's picture");
    const std::string fields = " bytes=" + std::to_string(bytes.size()) + " folder=" + parent.string();
    for (const bool durable : {false, true}) {
        const Bench::TPairMedians medians = Bench::CompareInterleaved(
            ours, [&] { save(durable); }, samples, 10000);
        Bench::PrintCase(durable ? "capi_png_file_200x200_vs_fsync" : "capi_png_file_200x200", medians, fields);
    }

    // A new file each time (a batch into an empty folder): no old picture to
    // keep safe, so neither side flushes; the floor renames onto a new name.
    const std::filesystem::path fresh = folder / "new";
    std::filesystem::create_directory(fresh);
    uint64_t ourCount = 0, floorCount = 0;
    auto oursNew = [&] {
        const std::string name = (fresh / ("p" + std::to_string(ourCount++) + ".png")).string();
        tessera_generator* generator = tessera_generator_new();
        if (!generator) Fail("tessera_generator_new failed");
        Check(tessera_set_data_utf8(generator, kUrl.data(), kUrl.size()), "tessera_set_data_utf8");
        Check(tessera_save_png_file(generator, name.c_str()), "tessera_save_png_file");
        tessera_generator_free(generator);
    };
    auto floorNew = [&] {
        const std::string name = (fresh / ("f" + std::to_string(floorCount++) + ".png")).string();
        const int file = ::open(floorTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file < 0 || ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::close(file) != 0 || ::rename(floorTemporary.c_str(), name.c_str()) != 0)
            Fail("the floor's save failed");
    };
    Bench::PrintCase("capi_png_file_200x200_new", Bench::CompareInterleaved(oursNew, floorNew, samples, 10000), fields);
    std::filesystem::remove_all(folder);
}

} // namespace

int main(int argc, char** argv) {
    int samples = 201;
    std::filesystem::path folder = "/tmp";
    std::vector<std::string> groups;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--samples" && i + 1 < argc)
            samples = std::max(3, std::atoi(argv[++i]));
        else if (arg == "--folder" && i + 1 < argc)
            folder = argv[++i];
        else if (arg == "grid" || arg == "png" || arg == "file" || arg == "levels" || arg == "optimize")
            groups.push_back(arg);
        else
            Fail("usage: tessera_bench_capi [grid|png|file|levels|optimize ...] [--samples N] [--folder DIR]");
    }
    if (groups.empty()) groups = {"grid", "levels", "optimize", "png", "file"};
    for (const std::string& group : groups) {
        if (group == "grid") RunGrid(samples);
        if (group == "levels") RunLevels(samples);
        if (group == "optimize") RunOptimize(samples);
        if (group == "png") RunPng(samples);
        if (group == "file") RunFile(samples, folder);
    }
    return 0;
}
