#include "QrDecode.h"

#include <zbar.h>

namespace Testing {
// zbar's C API lives in namespace zbar when compiled as C++.
using namespace zbar;

namespace {

template <typename Visit>
void Scan(int32_t width, int32_t height, const std::vector<uint8_t>& grey, bool binary, Visit visit) {
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // QR only, so that a stray match of another symbology cannot be reported.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, binary ? 1 : 0);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    zbar_scan_image(scanner, image);
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol; symbol = zbar_symbol_next(symbol))
        visit(symbol);
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
}

} // namespace

std::vector<std::string> DecodeQr(int32_t width, int32_t height, const std::vector<uint8_t>& grey, bool binary) {
    std::vector<std::string> texts;
    Scan(width, height, grey, binary, [&](const zbar_symbol_t* symbol) {
        texts.emplace_back(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
    });
    return texts;
}

std::vector<TDecodedQr> DecodeQrSymbols(int32_t width, int32_t height, const std::vector<uint8_t>& grey) {
    std::vector<TDecodedQr> found;
    Scan(width, height, grey, true, [&](const zbar_symbol_t* symbol) {
        const unsigned modifiers = zbar_symbol_get_modifiers(symbol);
        found.push_back({std::string(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol)),
                         (modifiers & (1u << ZBAR_MOD_GS1)) != 0, (modifiers & (1u << ZBAR_MOD_AIM)) != 0});
    });
    return found;
}

} // namespace Testing
