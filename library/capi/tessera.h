/*
 * Tessera: QR code symbols (ISO/IEC 18004 Model 2, level L) as a module grid,
 * a BMP or PNG picture, or an SVG or EPS picture. The C interface of libtessera.
 * Opt-in extensions (levels M, Q, H, versions, masks, optimal segments with
 * Kanji, ECI; for pictures a DPI, transparency and SVG in module units) are
 * in the section "Extensions" below.
 *
 * A tessera_generator keeps six settings (text, encoding, quiet zone, picture
 * size, colours); every operation works from the settings of that moment.
 * One generator is used by one thread at a time; separate generators are
 * independent and may be used from different threads at once.
 *
 * Every function that returns int32_t returns an HRESULT value: 0 (TESSERA_OK)
 * on success, otherwise TESSERA_E_UNEXPECTED for a failure of the generator
 * (a text that fits no symbol, a picture size out of range, a file that cannot
 * be written...), TESSERA_E_INVALIDARG, TESSERA_E_POINTER or
 * TESSERA_E_OUTOFMEMORY. After a failure, tessera_error_description() gives
 * the failure's message (UTF-8) and tessera_error_source() gives
 * "Tessera.QRCodeCreator"; both belong to the calling thread and stay until
 * its next failure. A generator stays usable after a failed call.
 */
#ifndef TESSERA_H
#define TESSERA_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define TESSERA_API
#elif defined(__GNUC__)
#define TESSERA_API __attribute__((visibility("default")))
#else
#define TESSERA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* C++ callers get the cast of their language, so that -Wold-style-cast stays quiet. */
#ifdef __cplusplus
#define TESSERA_HRESULT(value) (static_cast<int32_t>(value))
#else
#define TESSERA_HRESULT(value) ((int32_t)(value))
#endif
#define TESSERA_OK TESSERA_HRESULT(0)
#define TESSERA_E_UNEXPECTED TESSERA_HRESULT(0x8000FFFFu)
#define TESSERA_E_INVALIDARG TESSERA_HRESULT(0x80070057u)
#define TESSERA_E_POINTER TESSERA_HRESULT(0x80004003u)
#define TESSERA_E_OUTOFMEMORY TESSERA_HRESULT(0x8007000Eu)

/* Values of the encoding setting (any 32-bit value is stored; its low 8 bits are used). */
#define TESSERA_ENCODING_AUTO 0
#define TESSERA_ENCODING_NUMERIC 1
#define TESSERA_ENCODING_ALPHANUMERIC 2
#define TESSERA_ENCODING_ISO_8859_1 3
#define TESSERA_ENCODING_UTF8 4
#define TESSERA_ENCODING_UTF8_BOM 5

typedef struct tessera_generator tessera_generator;

/*
 * A caller's stream. The picture is written at the stream's current position
 * and the stream is never truncated.
 * write: stores up to count bytes and returns how many it took; returning 0
 *        fails the save ("Stream write error"), bytes taken before stay.
 * seek:  optional (may be NULL); origin 0 = beginning, 1 = current, 2 = end;
 *        stores the new position and returns 0, or returns non-zero on failure.
 * size:  optional (may be NULL); stores the size and returns 0, or non-zero.
 */
typedef struct tessera_stream {
    void* context;
    size_t (*write)(void* context, const void* data, size_t count);
    int (*seek)(void* context, int64_t offset, int origin, int64_t* position);
    int (*size)(void* context, int64_t* size);
} tessera_stream;

/* A new generator with the defaults: empty text, encoding auto, quiet zone 4,
 * size 200, colour black (0), background white (0x00FFFFFF). NULL when out of memory. */
TESSERA_API tessera_generator* tessera_generator_new(void);
TESSERA_API void tessera_generator_free(tessera_generator* generator);

/* Settings, stored unchecked. Colours are 0x00BBGGRR. */
TESSERA_API int32_t tessera_set_color(tessera_generator* generator, int32_t value);
TESSERA_API int32_t tessera_get_color(const tessera_generator* generator, int32_t* value);
TESSERA_API int32_t tessera_set_background_color(tessera_generator* generator, int32_t value);
TESSERA_API int32_t tessera_get_background_color(const tessera_generator* generator, int32_t* value);
TESSERA_API int32_t tessera_set_size(tessera_generator* generator, int32_t value);
TESSERA_API int32_t tessera_get_size(const tessera_generator* generator, int32_t* value);
TESSERA_API int32_t tessera_set_quiet_zone(tessera_generator* generator, int32_t value);
TESSERA_API int32_t tessera_get_quiet_zone(const tessera_generator* generator, int32_t* value);
TESSERA_API int32_t tessera_set_encoding(tessera_generator* generator, int32_t value);
TESSERA_API int32_t tessera_get_encoding(const tessera_generator* generator, int32_t* value);

/* The text. UTF-16 takes any code units, lone surrogates included; UTF-8 must
 * be valid (E_INVALIDARG names the byte offset otherwise). units/text may be
 * NULL when count/length is 0. */
TESSERA_API int32_t tessera_set_data_utf16(tessera_generator* generator, const uint16_t* units, size_t count);
TESSERA_API int32_t tessera_set_data_utf8(tessera_generator* generator, const char* text, size_t length);
/* A copy of the text, zero-terminated, freed with tessera_free; count/length
 * (may be NULL) receive its length without the terminator. In UTF-8, lone
 * surrogates read as U+FFFD. */
TESSERA_API int32_t tessera_get_data_utf16(const tessera_generator* generator, uint16_t** units, size_t* count);
TESSERA_API int32_t tessera_get_data_utf8(const tessera_generator* generator, char** text, size_t* length);

/* The module grid of the current settings, quiet zone included: rows x columns
 * bytes, row-major, 1 = dark, row 0 at the top. *cells is freed with
 * tessera_free (NULL for a 0 x 0 grid). */
TESSERA_API int32_t tessera_get_matrix(tessera_generator* generator, int32_t* rows, int32_t* columns, uint8_t** cells);

/* A size x size picture. Files (UTF-8 names): missing folders are created and
 * the file is replaced only by a complete picture; on failure an existing file
 * is left as it was. */
TESSERA_API int32_t tessera_save_bitmap_file(tessera_generator* generator, const char* path);
TESSERA_API int32_t tessera_save_png_file(tessera_generator* generator, const char* path);
TESSERA_API int32_t tessera_save_bitmap_stream(tessera_generator* generator, const tessera_stream* stream);
TESSERA_API int32_t tessera_save_png_stream(tessera_generator* generator, const tessera_stream* stream);
/* The same symbol as a vector picture: SVG 1.1 (width and height size pixels,
 * one unit of the view box per module, quiet zone included) or EPS (bounding
 * box size x size points), in the colours and with the errors of the PNG. */
TESSERA_API int32_t tessera_save_svg_file(tessera_generator* generator, const char* path);
TESSERA_API int32_t tessera_save_eps_file(tessera_generator* generator, const char* path);
TESSERA_API int32_t tessera_save_svg_stream(tessera_generator* generator, const tessera_stream* stream);
TESSERA_API int32_t tessera_save_eps_stream(tessera_generator* generator, const tessera_stream* stream);

/*
 * Extensions. Opt-in choices beyond the default symbol (level L, the smallest
 * version, the mask of lowest penalty, one segment in the mode the encoding
 * setting names). With none of them set every grid and picture is exactly
 * the default one. They take effect in the next operation, like every
 * setting. A setter given a value out of its range returns
 * TESSERA_E_INVALIDARG with a message naming the range, and the setting keeps
 * its value. An operation that cannot honour them (a text that does not fit
 * the fixed version, or any version at the level) fails with
 * TESSERA_E_UNEXPECTED and a message such as "The text does not fit version
 * 2 at level H: it needs 120 bits of data, the version holds 112."
 */
#define TESSERA_LEVEL_L 0
#define TESSERA_LEVEL_M 1
#define TESSERA_LEVEL_Q 2
#define TESSERA_LEVEL_H 3
/* The error-correction level, TESSERA_LEVEL_L (default) .. TESSERA_LEVEL_H. */
TESSERA_API int32_t tessera_set_error_correction(tessera_generator* generator, int32_t level);
TESSERA_API int32_t tessera_get_error_correction(const tessera_generator* generator, int32_t* level);
/* 0 (default) or 1: once the version is chosen, the highest level whose
 * capacity at that version still holds the data (never below the level set). */
TESSERA_API int32_t tessera_set_boost_error(tessera_generator* generator, int32_t on);
TESSERA_API int32_t tessera_get_boost_error(const tessera_generator* generator, int32_t* on);
/* 1 (default) .. 40: the smallest version used; a text that needs more uses more. */
TESSERA_API int32_t tessera_set_min_version(tessera_generator* generator, int32_t version);
TESSERA_API int32_t tessera_get_min_version(const tessera_generator* generator, int32_t* version);
/* 0 (default): the smallest version that holds the data; 1 .. 40: that
 * version, whatever the minimum, or the operation fails ("... does not fit
 * version N at level X ..."). */
TESSERA_API int32_t tessera_set_fixed_version(tessera_generator* generator, int32_t version);
TESSERA_API int32_t tessera_get_fixed_version(const tessera_generator* generator, int32_t* version);
/* -1 (default): the mask of lowest penalty; 0 .. 7: that mask. */
TESSERA_API int32_t tessera_set_mask(tessera_generator* generator, int32_t mask);
TESSERA_API int32_t tessera_get_mask(const tessera_generator* generator, int32_t* mask);
#define TESSERA_SEGMENTS_SINGLE 0  /* one segment, as the encoding setting says (default) */
#define TESSERA_SEGMENTS_OPTIMAL 1 /* the shortest sequence of numeric, alphanumeric, byte and Kanji segments */
/* TESSERA_SEGMENTS_OPTIMAL: the fewest bits over every way of cutting the
 * text into segments, for each range of count-field widths (versions 1-9,
 * 10-26, 27-40), and the smallest version that holds its range's sequence;
 * never a larger version than the single segment. The encoding setting still
 * decides what is kept and how byte data reads: auto gives ISO-8859-1 bytes
 * when every character is at most U+00FF, else UTF-8 bytes behind the
 * byte-order mark (or the ECI header, below); utf-8 and utf-8-bom give UTF-8
 * bytes; numeric and alphanumeric keep their characters and cut them into
 * numeric (and alphanumeric) segments. With the ECI header on (below),
 * Kanji segments carry the characters that Shift JIS writes with two bytes
 * (0x8140 .. 0x9FFC, 0xE040 .. 0xEBBF), 13 bits each, wherever UTF-8 bytes
 * would be longer; the codes are those of glibc's SHIFT_JIS conversion.
 * Without the header there are no Kanji segments: readers cannot tell UTF-8
 * bytes marked only by the byte-order mark from Shift JIS, and misread the
 * text; for the same reason UTF-8 behind the byte-order mark (auto for text
 * beyond U+00FF, utf-8-bom) stays one byte segment unless the ECI header
 * replaces the mark. Encodings 6 .. 255 keep one segment. */
TESSERA_API int32_t tessera_set_segments(tessera_generator* generator, int32_t how);
TESSERA_API int32_t tessera_get_segments(const tessera_generator* generator, int32_t* how);
/* 0 (default) or 1: byte data in UTF-8 (encodings utf-8 and utf-8-bom, and
 * auto for text beyond U+00FF) is preceded by an ECI header naming UTF-8
 * (assignment 26: 0111 00011010) and carries no byte-order mark.
 * ISO-8859-1 byte data needs no header and gets none. */
TESSERA_API int32_t tessera_set_eci(tessera_generator* generator, int32_t on);
TESSERA_API int32_t tessera_get_eci(const tessera_generator* generator, int32_t* on);

/* Bits of tessera_symbol_info.modes. */
#define TESSERA_MODE_NUMERIC 1
#define TESSERA_MODE_ALPHANUMERIC 2
#define TESSERA_MODE_BYTE 4
#define TESSERA_MODE_KANJI 8
#define TESSERA_MODE_ECI 16
typedef struct tessera_symbol_info {
    int32_t version;  /* 1..40, 0 for an empty grid */
    int32_t level;    /* TESSERA_LEVEL_* */
    int32_t mask;     /* 0..7 */
    int32_t modes;    /* bits of the modes used: 1 numeric, 2 alphanumeric, 4 byte, 8 Kanji, 16 ECI */
    int32_t segments; /* number of data segments */
} tessera_symbol_info;
/* What the current settings' symbol is: the one tessera_get_matrix returns
 * (the level after boosting). An empty grid gives all zeros. Fails as
 * tessera_get_matrix does. */
TESSERA_API int32_t tessera_get_symbol_info(tessera_generator* generator, tessera_symbol_info* info);

/*
 * Extensions for pictures, opt-in as well: with none set, every PNG, BMP,
 * SVG and EPS is exactly the default one. Out-of-range values:
 * TESSERA_E_INVALIDARG, the setting keeps its value.
 */
/* 0 (default): no resolution in the PNG; 1 .. 1000000: a pHYs chunk of that
 * many dots per inch, stored as pixels per metre (dpi / 0.0254, rounded). The
 * BMP keeps its zero resolution fields; SVG and EPS are sized by the size
 * setting alone. */
TESSERA_API int32_t tessera_set_dpi(tessera_generator* generator, int32_t dpi);
TESSERA_API int32_t tessera_get_dpi(const tessera_generator* generator, int32_t* dpi);
/* 0 .. 255, default 255 (opaque): the opacity of the light colour (quiet
 * zone included) and of the dark colour.
 * PNG: one colour at 0 and the other at 255 (of other red, green, blue
 * bytes) gives the default truecolour picture plus a tRNS chunk naming the
 * transparent colour; any other transparency gives an indexed picture of bit
 * depth 1, PLTE (entry 0 light, 1 dark) and tRNS with the opacities, where a
 * pixel that several modules share (a size below the module count) is dark.
 * BMP has no alpha: it stays as it is.
 * SVG: a colour at 0 is not drawn (no background, or no modules); 1 .. 254 as
 * fill-opacity / stroke-opacity.
 * EPS (PostScript has no transparency): a colour at 0 is not drawn; 1 .. 254
 * draw it opaque. */
TESSERA_API int32_t tessera_set_background_alpha(tessera_generator* generator, int32_t alpha);
TESSERA_API int32_t tessera_get_background_alpha(const tessera_generator* generator, int32_t* alpha);
TESSERA_API int32_t tessera_set_color_alpha(tessera_generator* generator, int32_t alpha);
TESSERA_API int32_t tessera_get_color_alpha(const tessera_generator* generator, int32_t* alpha);
/* 0 (default) or 1: the SVG has no width and height, only its view box of one
 * unit per module (quiet zone included), and takes the size of wherever it is
 * placed. */
TESSERA_API int32_t tessera_set_svg_module_units(tessera_generator* generator, int32_t on);
TESSERA_API int32_t tessera_get_svg_module_units(const tessera_generator* generator, int32_t* on);

/* The calling thread's last failure: its message (UTF-8) and source; empty
 * strings before any failure. Valid until the thread's next failing call. */
TESSERA_API const char* tessera_error_description(void);
TESSERA_API const char* tessera_error_source(void);

/* Frees memory handed out by this library (NULL is accepted). */
TESSERA_API void tessera_free(void* memory);

#ifdef __cplusplus
}
#endif

#endif /* TESSERA_H */
