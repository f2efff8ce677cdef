// The Kanji table from glibc's iconv: every double-byte code of the two
// ranges decoded once, and each character mapped to the first code that gives it.

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <new>

#include "encoder/ShiftJis.h"

namespace Varno::Common::QRCode::Fast {
namespace {

struct TKanjiTable {
    int16_t Value[65536];
    TKanjiTable() {
        for (auto& v : Value) v = -1;
        iconv_t decoder = iconv_open("UTF-16LE", "SHIFT_JIS");
        if (decoder == reinterpret_cast<iconv_t>(-1)) {
            if (errno == ENOMEM) throw std::bad_alloc();
            return; // no converter: no Kanji mode
        }
        for (uint32_t lead = 0x81; lead <= 0xEB; ++lead) {
            if (lead > 0x9F && lead < 0xE0) continue;
            for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
                const uint32_t code = lead << 8 | trail;
                if (trail == 0x7F || code > 0xEBBF) continue;
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                unsigned char out[8];
                char* inPtr = in;
                char* outPtr = reinterpret_cast<char*>(out);
                size_t inLeft = 2, outLeft = sizeof out;
                iconv(decoder, nullptr, nullptr, nullptr, nullptr);
                if (iconv(decoder, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) continue;
                if (inLeft != 0 || sizeof out - outLeft != 2) continue; // one BMP character, or none
                const char16_t c = static_cast<char16_t>(out[0] | out[1] << 8);
                if (c >= 0xD800 && c <= 0xDFFF) continue;
                if (Value[c] < 0) Value[c] = static_cast<int16_t>(KanjiValueOfCode(code));
            }
        }
        iconv_close(decoder);
    }
};

} // namespace

int32_t KanjiValue(char16_t c) {
    static const std::unique_ptr<TKanjiTable> table = std::make_unique<TKanjiTable>();
    return table->Value[c];
}

} // namespace Varno::Common::QRCode::Fast
