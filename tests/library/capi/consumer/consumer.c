/* A program outside the project that uses the installed C API. */
#include <stdio.h>
#include <tessera.h>

int main(void) {
    tessera_generator* generator = tessera_generator_new();
    int32_t rows = 0, columns = 0;
    uint8_t* cells = NULL;
    int ok = generator && tessera_set_data_utf8(generator, "HELLO WORLD", 11) == TESSERA_OK &&
             tessera_get_matrix(generator, &rows, &columns, &cells) == TESSERA_OK && rows == 29 && columns == 29;
    tessera_free(cells);
    tessera_generator_free(generator);
    puts(ok ? "consumer: ok" : "consumer: FAILED");
    return ok ? 0 : 1;
}
