/* tessera.h is plain C89: this file only has to compile (with -std=c89 -pedantic-errors). */
#include "tessera.h"

int tessera_header_compiles_as_c89(void) {
    tessera_stream stream;
    stream.context = 0;
    stream.write = 0;
    stream.seek = 0;
    stream.size = 0;
    return stream.context == 0 ? TESSERA_ENCODING_UTF8 : TESSERA_OK;
}
