// Reading QR codes out of grey pixels: tessera's reader, as a user of
// libtessera calls it (tessera_decode_pixels, then tessera_decode_result_free),
// against zbar's C library (a black box), the same pixels in one run (see
// bench/support/BenchTiming.h for the line format; ratio = zbar / tessera):
//
// clean_200     one upright symbol filling a 200 x 200 picture
// rotated_1000  one symbol turned by 33 degrees in a 1000 x 1000 picture
// several_2000  six symbols of versions 2 to 10, at six angles, in a
//               2000 x 1500 picture
//
// Each line also gives how many symbols each reader found, of how many
// (found=, peer_found=, symbols=); a reader that misses one is timed for
// less work, so read the rates beside the times. zbar's scanner is made
// once and kept, as a video loop keeps it; tessera's reader keeps nothing.
//
// Usage: tessera_bench_decoder [--samples N]

#include <zbar.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DecoderPictures.h"
#include "bench/support/BenchTiming.h"
#include "tessera.h"

namespace {

using Testing::TGreyPicture;

struct TScene {
    std::string Name;
    TGreyPicture Picture;
    std::vector<std::string> Texts;
};

// One symbol of text, modules of moduleSize pixels, turned by angle about
// its centre, which lands on (x, y).
void Place(TScene& scene, const std::string& text, int32_t version, double moduleSize, double angle, double x,
           double y) {
    Varno::Common::QRCode::TSymbolOptions options;
    options.MinVersion = version;
    options.Level = Varno::Common::QRCode::kLevelM;
    const std::u16string units(text.begin(), text.end());
    const Testing::TSymbolGrid grid = Testing::EncodeSymbol(units, options);
    Testing::DrawSymbol(scene.Picture, grid, Testing::Similarity(grid.Side, moduleSize, angle, x, y));
    scene.Texts.push_back(text);
}

std::vector<TScene> Scenes() {
    std::vector<TScene> scenes;
    {
        TScene s{"clean_200", TGreyPicture(200, 200), {}};
        // Version 3 (29 modules) and its quiet zone: 37 modules of 5.4 pixels.
        Place(s, "https://example.com/tessera?item=12345", 3, 200.0 / 37, 0, 100, 100);
        scenes.push_back(std::move(s));
    }
    {
        TScene s{"rotated_1000", TGreyPicture(1000, 1000), {}};
        Place(s, "https://example.com/tessera/reader?rotated=33&picture=1000x1000", 5, 8, 33, 520, 480);
        scenes.push_back(std::move(s));
    }
    {
        TScene s{"several_2000", TGreyPicture(2000, 1500), {}};
        const int32_t versions[] = {2, 4, 6, 3, 10, 5};
        const double angles[] = {0, 17, 95, 180, 245, 310};
        for (int i = 0; i < 6; ++i) {
            const std::string text = "symbol " + std::to_string(i) + " of several in one picture";
            Place(s, text, versions[i], 6, angles[i], 350 + (i % 3) * 650, 400 + (i / 3) * 700);
        }
        scenes.push_back(std::move(s));
    }
    return scenes;
}

// zbar, QR only, made once.
class TZbar {
public:
    TZbar() : FScanner(zbar::zbar_image_scanner_create()) {
        zbar::zbar_image_scanner_set_config(FScanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
        zbar::zbar_image_scanner_set_config(FScanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    }
    ~TZbar() { zbar::zbar_image_scanner_destroy(FScanner); }
    TZbar(const TZbar&) = delete;
    TZbar& operator=(const TZbar&) = delete;

    std::vector<std::string> Read(const TGreyPicture& picture) {
        zbar::zbar_image_t* image = zbar::zbar_image_create();
        zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
        zbar::zbar_image_set_size(image, static_cast<unsigned>(picture.Width), static_cast<unsigned>(picture.Height));
        zbar::zbar_image_set_data(image, picture.Pixels.data(), picture.Pixels.size(), nullptr);
        zbar::zbar_scan_image(FScanner, image);
        std::vector<std::string> texts;
        for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(image); symbol;
             symbol = zbar::zbar_symbol_next(symbol))
            texts.emplace_back(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol));
        zbar::zbar_image_destroy(image);
        return texts;
    }

private:
    zbar::zbar_image_scanner_t* FScanner;
};

std::vector<std::string> ReadTessera(const TGreyPicture& picture) {
    tessera_decode_result* result = nullptr;
    if (tessera_decode_pixels(picture.Pixels.data(), picture.Width, picture.Height, picture.Width, TESSERA_PIXELS_GREY,
                              nullptr, &result) != 0) {
        std::fprintf(stderr, "tessera_bench_decoder: %s\n", tessera_error_description());
        std::exit(1);
    }
    std::vector<std::string> texts;
    for (int32_t i = 0; i < result->count; ++i)
        texts.emplace_back(result->symbols[i].text, result->symbols[i].text_length);
    tessera_decode_result_free(result);
    return texts;
}

// How many of the scene's texts the reader found (each once; a text that is
// not there makes the whole count -1).
int Found(const TScene& scene, std::vector<std::string> texts) {
    int found = 0;
    for (const std::string& want : scene.Texts) {
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (*it == want) {
                texts.erase(it);
                ++found;
                break;
            }
        }
    }
    return texts.empty() ? found : -1;
}

volatile size_t GSink = 0;

} // namespace

int main(int argc, char** argv) {
    int samples = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--samples") == 0 && i + 1 < argc) {
            samples = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: tessera_bench_decoder [--samples N]\n");
            return 2;
        }
    }
    TZbar zbar;
    int status = 0;
    for (const TScene& scene : Scenes()) {
        const int ours = Found(scene, ReadTessera(scene.Picture));
        const int theirs = Found(scene, zbar.Read(scene.Picture));
        const Bench::TPairMedians medians =
            Bench::CompareInterleaved([&] { GSink = GSink + ReadTessera(scene.Picture).size(); },
                                      [&] { GSink = GSink + zbar.Read(scene.Picture).size(); }, samples, 20000);
        Bench::PrintCase(scene.Name, medians,
                         " found=" + std::to_string(ours) + " peer_found=" + std::to_string(theirs) +
                             " symbols=" + std::to_string(scene.Texts.size()));
        if (ours < 0) status = 1; // a wrong text is a fault, not a figure
    }
    return status;
}
