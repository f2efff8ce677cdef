/* The C API from a C program: settings, texts, matrix, files, streams,
 * errors (codes, per-thread description and source). Exit status 0 when every
 * check holds; each failed check prints its line. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tessera.h"

/* Shared by all the test functions: a failed check is counted and the test carries on, and main
   turns the total into the exit status. Only the main thread touches this plain int;
   fail_in_thread returns its finding for main's thread to check. */
static int failures = 0;
/* The conditions contain the API calls under test, so they must be evaluated in every build. In a
   chain of && the setter runs before the getter, and value is compared only once the getter has
   succeeded. */
#define CHECK(condition)                                                         \
    do {                                                                         \
        if (!(condition)) {                                                      \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                          \
        }                                                                        \
    } while (0)

/* Points into main's pattern array, so it is set before the first test and valid while main runs. */
static const char *folder;

/* A missing file gives -1, which matches none of the sizes expected below. */
static long file_size(const char *path) {
    struct stat info;
    return stat(path, &info) == 0 ? (long)info.st_size : -1;
}

static void path_in_folder(char *out, size_t size, const char *name) { snprintf(out, size, "%s/%s", folder, name); }

/* A memory stream: takes up to limit bytes, then refuses. */
typedef struct {
    unsigned char *data;
    /* length never exceeds limit. A stream starts with null data and zero capacity, which realloc
       treats as a first allocation; the test frees data itself. */
    size_t length, capacity, limit;
} memory_stream;

static size_t memory_write(void *context, const void *data, size_t count) {
    memory_stream *stream = (memory_stream *)context;
    /* Compares with the room left, because length + count could wrap when limit is (size_t)-1.
       With limit 1000, length 900 and count 200 it takes 100; the next call takes 0. The short
       count returned is what tells the writer of the refusal. */
    if (count > stream->limit - stream->length) count = stream->limit - stream->length;
    if (stream->length + count > stream->capacity) {
        stream->capacity = (stream->length + count) * 2;
        stream->data = (unsigned char *)realloc(stream->data, stream->capacity);
    }
    memcpy(stream->data + stream->length, data, count);
    stream->length += count;
    return count;
}

static void test_settings(void) {
    tessera_generator *g = tessera_generator_new();
    int32_t value = -1;
    CHECK(g != NULL);
    /* The defaults are read before any setter runs. Each expected value differs from what value
       held before, so a getter that reports success without writing is noticed, with one
       exception: none of these steps repeats a number. */
    CHECK(tessera_get_color(g, &value) == TESSERA_OK && value == 0);
    CHECK(tessera_get_background_color(g, &value) == TESSERA_OK && value == 0x00FFFFFF);
    CHECK(tessera_get_size(g, &value) == TESSERA_OK && value == 200);
    CHECK(tessera_get_quiet_zone(g, &value) == TESSERA_OK && value == 4);
    CHECK(tessera_get_encoding(g, &value) == TESSERA_OK && value == 0);
    /* stored unchecked */
    CHECK(tessera_set_quiet_zone(g, -3) == TESSERA_OK && tessera_get_quiet_zone(g, &value) == TESSERA_OK && value == -3);
    /* 260 does not fit in a byte (it would become 4), so this shows that the whole integer is
       kept. */
    CHECK(tessera_set_encoding(g, 260) == TESSERA_OK && tessera_get_encoding(g, &value) == TESSERA_OK && value == 260);
    CHECK(tessera_set_size(g, -7) == TESSERA_OK && tessera_get_size(g, &value) == TESSERA_OK && value == -7);
    CHECK(tessera_set_color(g, 0x7F0000FF) == TESSERA_OK && tessera_get_color(g, &value) == TESSERA_OK &&
          value == 0x7F0000FF);
    CHECK(tessera_set_background_color(g, -1) == TESSERA_OK &&
          tessera_get_background_color(g, &value) == TESSERA_OK && value == -1);
    /* null pointers */
    CHECK(tessera_get_size(g, NULL) == TESSERA_E_POINTER);
    CHECK(strstr(tessera_error_description(), "tessera_get_size") != NULL);
    CHECK(tessera_set_size(NULL, 1) == TESSERA_E_POINTER);
    CHECK(tessera_get_color(NULL, &value) == TESSERA_E_POINTER);
    tessera_generator_free(g);
    tessera_generator_free(NULL);
}

static void test_texts(void) {
    tessera_generator *g = tessera_generator_new();
    /* The literal is split before "e" because e is a hex digit and would join the \x9F escape. The
       text is 12 bytes of UTF-8 but 8 UTF-16 units: six single units and a surrogate pair for the
       last character. */
    const char utf8[] = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80";
    const uint16_t lone[] = {0x61, 0xD800, 0x62};
    char *text = NULL;
    uint16_t *units = NULL;
    size_t length = 0;

    CHECK(tessera_set_data_utf8(g, utf8, strlen(utf8)) == TESSERA_OK);
    CHECK(tessera_get_data_utf8(g, &text, &length) == TESSERA_OK);
    CHECK(length == strlen(utf8) && strcmp(text, utf8) == 0);
    tessera_free(text);
    CHECK(tessera_get_data_utf16(g, &units, &length) == TESSERA_OK);
    /* units[8] is the terminating zero, which the length of 8 leaves out. */
    CHECK(length == 8 && units[2] == 0xFC && units[6] == 0xD83D && units[7] == 0xDE00 && units[8] == 0);
    tessera_free(units);

    /* invalid UTF-8: refused with the byte offset, the old text kept */
    CHECK(tessera_set_data_utf8(g, "abc\xC3(", 5) == TESSERA_E_INVALIDARG);
    /* Offsets count from zero: a, b and c are 0 to 2, and the lead byte C3 at 3 is not followed by
       a continuation byte. */
    CHECK(strstr(tessera_error_description(), "byte offset 3") != NULL);
    CHECK(strcmp(tessera_error_source(), "Tessera.QRCodeCreator") == 0);
    CHECK(tessera_get_data_utf8(g, &text, NULL) == TESSERA_OK && strcmp(text, utf8) == 0);
    tessera_free(text);

    /* embedded zero bytes count with the length */
    CHECK(tessera_set_data_utf8(g, "a\0b", 3) == TESSERA_OK);
    CHECK(tessera_get_data_utf16(g, &units, &length) == TESSERA_OK && length == 3 && units[1] == 0);
    tessera_free(units);

    /* any UTF-16 units; a lone surrogate reads back as U+FFFD in UTF-8 */
    CHECK(tessera_set_data_utf16(g, lone, 3) == TESSERA_OK);
    CHECK(tessera_get_data_utf16(g, &units, &length) == TESSERA_OK && length == 3 && units[1] == 0xD800);
    tessera_free(units);
    CHECK(tessera_get_data_utf8(g, &text, &length) == TESSERA_OK && strcmp(text, "a\xEF\xBF\xBD" "b") == 0);
    tessera_free(text);

    /* A null pointer is accepted as the empty text only with length 0; with length 2 it is a
       pointer error. */
    CHECK(tessera_set_data_utf8(g, NULL, 0) == TESSERA_OK);
    CHECK(tessera_get_data_utf8(g, &text, &length) == TESSERA_OK && length == 0 && text[0] == 0);
    tessera_free(text);
    CHECK(tessera_set_data_utf8(g, NULL, 2) == TESSERA_E_POINTER);
    tessera_generator_free(g);
}

static void test_matrix(void) {
    tessera_generator *g = tessera_generator_new();
    int32_t rows = -1, columns = -1;
    uint8_t *cells = NULL;
    /* Room for 7090 digits and the closing zero. */
    char digits[7091];

    CHECK(tessera_set_data_utf8(g, "HELLO WORLD", 11) == TESSERA_OK);
    CHECK(tessera_get_matrix(g, &rows, &columns, &cells) == TESSERA_OK);
    /* 21 modules of a version 1 symbol plus the default quiet zone of 4 on both sides: 21 + 2 * 4
       = 29. */
    CHECK(rows == 29 && columns == 29 && cells != NULL);
    if (cells) {
        /* Cells are stored row by row, so row 4, column 4 is the symbol's dark top left corner,
           while the first and last cells lie in the quiet zone. */
        CHECK(cells[4 * 29 + 4] == 1 && cells[0] == 0 && cells[28 * 29 + 28] == 0);
        CHECK(cells[4 * 29 + 11] == 0 && cells[4 * 29 + 14] == 1); /* row 0 of the symbol: XXXXXXX...X */
    }
    tessera_free(cells);

    /* UTF-8 with the empty text and quiet zone 4: a grid without modules */
    CHECK(tessera_set_data_utf8(g, "", 0) == TESSERA_OK && tessera_set_encoding(g, 4) == TESSERA_OK);
    CHECK(tessera_get_matrix(g, &rows, &columns, &cells) == TESSERA_OK && rows == 0 && columns == 0 && cells == NULL);

    /* a text too long for any symbol: E_UNEXPECTED, the message, the generator still usable */
    memset(digits, '1', 7090);
    digits[7090] = 0;
    CHECK(tessera_set_encoding(g, 1) == TESSERA_OK && tessera_set_data_utf8(g, digits, 7090) == TESSERA_OK);
    CHECK(tessera_get_matrix(g, &rows, &columns, &cells) == TESSERA_E_UNEXPECTED);
    CHECK((uint32_t)TESSERA_E_UNEXPECTED == 0x8000FFFFu);
    CHECK(tessera_error_description()[0] != 0);
    CHECK(strcmp(tessera_error_source(), "Tessera.QRCodeCreator") == 0);
    CHECK(tessera_set_data_utf8(g, digits, 7089) == TESSERA_OK);
    /* 7089 digits are the most a QR code can hold. They need version 40, with 177 modules a side,
       and 177 + 2 * 4 = 185. */
    CHECK(tessera_get_matrix(g, &rows, &columns, &cells) == TESSERA_OK && rows == 185);
    tessera_free(cells);
    CHECK(tessera_get_matrix(g, NULL, &columns, &cells) == TESSERA_E_POINTER);
    tessera_generator_free(g);
}

static void test_files(void) {
    tessera_generator *g = tessera_generator_new();
    char png[512], bmp[512], keep[512];
    unsigned char signature[8] = {0};
    FILE *file;

    /* Neither one nor two exists yet, so the save has to create both folders. */
    path_in_folder(png, sizeof png, "one/two/hello.png");
    path_in_folder(bmp, sizeof bmp, "hello.bmp");
    path_in_folder(keep, sizeof keep, "keep.png");
    CHECK(tessera_set_data_utf8(g, "HELLO WORLD", 11) == TESSERA_OK);
    CHECK(tessera_save_png_file(g, png) == TESSERA_OK);
    file = fopen(png, "rb");
    CHECK(file != NULL);
    if (file) {
        CHECK(fread(signature, 1, 8, file) == 8);
        fclose(file);
    }
    CHECK(memcmp(signature, "\x89PNG\r\n\x1A\n", 8) == 0);
    /* 54 bytes of headers plus 200 * 200 pixels of 3 bytes; a row of 600 bytes is already a
       multiple of 4 and needs no padding. */
    CHECK(tessera_save_bitmap_file(g, bmp) == TESSERA_OK && file_size(bmp) == 120054);

    /* a failing save leaves an existing file as it was */
    file = fopen(keep, "wb");
    fputs("previous", file);
    fclose(file);
    /* Size 0 makes the picture itself fail while the path stays good; the 8 bytes of "previous"
       must then still be there. */
    CHECK(tessera_set_size(g, 0) == TESSERA_OK);
    CHECK(tessera_save_png_file(g, keep) == TESSERA_E_UNEXPECTED);
    CHECK(strstr(tessera_error_description(), "Picture size 0") != NULL);
    CHECK(file_size(keep) == 8);
    CHECK(tessera_set_size(g, 200) == TESSERA_OK && tessera_save_png_file(g, keep) == TESSERA_OK && file_size(keep) > 8);

    CHECK(tessera_save_png_file(g, "") == TESSERA_E_INVALIDARG);
    CHECK(tessera_save_png_file(g, "bad\xFF.png") == TESSERA_E_INVALIDARG);
    CHECK(tessera_save_png_file(g, NULL) == TESSERA_E_POINTER);
    tessera_generator_free(g);
}

static void test_streams(void) {
    tessera_generator *g = tessera_generator_new();
    memory_stream memory = {NULL, 0, 0, (size_t)-1};
    memory_stream pngMemory = {NULL, 0, 0, (size_t)-1};
    memory_stream shortStream = {NULL, 0, 0, 1000};
    tessera_stream stream;
    stream.context = &memory;
    stream.write = memory_write;
    /* Saving works with write alone; seek and size may be null. */
    stream.seek = NULL;
    stream.size = NULL;

    CHECK(tessera_set_data_utf8(g, "HELLO WORLD", 11) == TESSERA_OK);
    CHECK(tessera_save_bitmap_stream(g, &stream) == TESSERA_OK);
    CHECK(memory.length == 120054 && memory.data[0] == 'B' && memory.data[1] == 'M');
    stream.context = &pngMemory;
    CHECK(tessera_save_png_stream(g, &stream) == TESSERA_OK);
    CHECK(pngMemory.length > 100 && memcmp(pngMemory.data, "\x89PNG", 4) == 0);

    /* a stream that fails half-way keeps what it took */
    stream.context = &shortStream;
    CHECK(tessera_save_bitmap_stream(g, &stream) == TESSERA_E_UNEXPECTED);
    CHECK(strcmp(tessera_error_description(), "Stream write error") == 0);
    /* The full bitmap from the first save is the reference for these 1000 bytes, so memory is
       freed only at the end. */
    CHECK(shortStream.length == 1000 && memcmp(shortStream.data, memory.data, 1000) == 0);

    stream.write = NULL;
    CHECK(tessera_save_png_stream(g, &stream) == TESSERA_E_POINTER);
    CHECK(tessera_save_png_stream(g, NULL) == TESSERA_E_POINTER);
    free(memory.data);
    free(pngMemory.data);
    free(shortStream.data);
    tessera_generator_free(g);
}

/* Error information belongs to the thread that failed. */
static void *fail_in_thread(void *unused) {
    tessera_generator *g = tessera_generator_new();
    (void)unused;
    tessera_set_data_utf8(g, "x\xFF", 2);
    tessera_generator_free(g);
    /* Looks at the text while its thread still runs and hands back only a yes or no. The message
       outlives the generator, which is already freed. */
    return strstr(tessera_error_description(), "byte offset 1") ? (void *)1 : NULL;
}

static void test_thread_errors(void) {
    pthread_t thread;
    void *result = NULL;
    /* Leaves an error on this thread first; after the join the last check finds it unchanged by
       the other thread's failure. */
    CHECK(tessera_get_size(NULL, NULL) == TESSERA_E_POINTER);
    CHECK(pthread_create(&thread, NULL, fail_in_thread, NULL) == 0);
    CHECK(pthread_join(thread, &result) == 0 && result == (void *)1);
    CHECK(strstr(tessera_error_description(), "tessera_get_size") != NULL);
}

int main(int argc, char **argv) {
    /* mkdtemp replaces the X characters in place, so this must be a writable array and not a
       pointer to a literal. */
    char pattern[] = "/tmp/tessera-capi-XXXXXX";
    (void)argc, (void)argv;
    folder = mkdtemp(pattern);
    if (!folder) return 2;
    test_settings();
    test_texts();
    test_matrix();
    test_files();
    test_streams();
    test_thread_errors();
    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    else printf("all checks passed\n");
    {
        char command[600];
        snprintf(command, sizeof command, "rm -rf '%s'", folder);
        if (system(command) != 0) fprintf(stderr, "could not remove %s\n", folder);
    }
    /* Returns 1 and not the count, because an exit status keeps only 8 bits and 256 failures would
       read as 0. */
    return failures ? 1 : 0;
}
