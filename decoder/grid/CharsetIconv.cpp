// The character sets beyond ISO-8859-1 and UTF-8 from glibc's iconv. A
// converter is opened per conversion: iconv descriptors keep state and may
// not be shared between threads, and these character sets are rare.

#include <iconv.h>

#include <cerrno>
#include <new>

#include "decoder/grid/Charset.h"

namespace Varno::Common::QRDecoder::Grid {

bool AppendConvertedByPlatform(const char* charset, std::string_view bytes, std::string& out) {
    iconv_t converter = iconv_open("UTF-8", charset);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        if (errno == ENOMEM) throw std::bad_alloc();
        return false;
    }
    std::string converted;
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    bool ok = true;
    char buffer[1024];
    while (ok) {
        char* at = buffer;
        size_t outLeft = sizeof buffer;
        const size_t r = inLeft > 0 ? iconv(converter, &in, &inLeft, &at, &outLeft)
                                    : iconv(converter, nullptr, nullptr, &at, &outLeft);
        converted.append(buffer, static_cast<size_t>(at - buffer));
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0 && at == buffer) break; // flushed, nothing more
            continue;
        }
        ok = errno == E2BIG;
    }
    iconv_close(converter);
    if (ok) out += converted;
    return ok;
}

} // namespace Varno::Common::QRDecoder::Grid
