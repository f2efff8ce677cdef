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

/* The reader's structures and initialiser, in C89 too. */
int tessera_decode_header_compiles_as_c89(void) {
    tessera_decode_options options = TESSERA_DECODE_OPTIONS_INIT;
    tessera_input_stream stream;
    tessera_decode_result* result = 0;
    stream.context = 0;
    stream.read = 0;
    stream.seek = 0;
    stream.size = 0;
    return result == 0 && stream.read == 0 ? options.light_on_dark + TESSERA_PIXELS_BGRA : TESSERA_MODE_FNC1_SECOND;
}
