/*
 * Tessera: QR code symbols (ISO/IEC 18004 Model 2, level L) as a module grid,
 * a BMP or PNG picture, or an SVG or EPS picture. The C interface of libtessera.
 * Opt-in extensions (levels M, Q, H, versions, masks, optimal segments with
 * Kanji, ECI, FNC1 and GS1 data; for pictures a DPI, transparency and SVG in
 * module units) are in the section "Extensions" below, and so is the reader
 * of QR code symbols in pictures (tessera_decode_*).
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
#define TESSERA_MICRO_OFF 0  /* a QR code symbol (default) */
#define TESSERA_MICRO_ON 1   /* a Micro QR symbol, or the operation fails */
#define TESSERA_MICRO_AUTO 2 /* a Micro QR symbol where one holds the text, else a QR code symbol */
/* Micro QR symbols M1 .. M4 (11 x 11 .. 17 x 17 modules, one finder
 * pattern): TESSERA_MICRO_ON gives the smallest that holds the text at the
 * level, or fails with a message that says why ("The text does not fit any
 * Micro QR symbol at level M: it needs 120 bits of data, M4-M holds 112.");
 * TESSERA_MICRO_AUTO gives a QR code symbol wherever ON would fail. M1 holds
 * digits and only detects errors (level L stands for it), M2 digits and
 * alphanumerics at L and M, M3 and M4 bytes too, M3 at L and M, M4 at L, M
 * and Q; there is no level H. The other settings apply within Micro QR: the
 * minimum and fixed version 1 .. 4 name M1 .. M4 (above 4: no Micro QR
 * symbol), the mask 0 .. 3 (4 .. 7: none), boost raises the level within the
 * version; the symbol carries one segment in the mode the encoding setting
 * gives (the segments setting does not cut it), and no ECI header (UTF-8 text
 * with the ECI setting on: no Micro QR symbol). The mask is the one of the
 * highest edge score (dark modules along the right and bottom edges). The
 * quiet zone setting applies as for QR once set; while it was never set
 * (tessera_get_quiet_zone reads the default 4), a Micro QR symbol gets a
 * quiet zone of 2 modules, the standard's width for it, and a QR code symbol 4.
 * tessera_get_symbol_info's version 1 .. 4 with micro 1 names M1 .. M4. */
TESSERA_API int32_t tessera_set_micro(tessera_generator* generator, int32_t how);
TESSERA_API int32_t tessera_get_micro(const tessera_generator* generator, int32_t* how);

/* FNC1 symbols (GS1 and industry formats). With TESSERA_FNC1_FIRST the
 * mode indicator 0101 precedes the data: GS1 data, an element string whose
 * group separators (0x1D) are the FNC1 characters; with TESSERA_FNC1_SECOND
 * the mode indicator 1001 and the application indicator (below) precede it.
 * Either way the data goes in the shortest segments (as
 * TESSERA_SEGMENTS_OPTIMAL, whatever the segments setting), a group
 * separator as 0x1D in byte segments and as "%" in alphanumeric ones, a
 * literal "%" in a byte segment; no ECI header is written. Under the
 * numeric and alphanumeric encodings FNC1 data reads as ISO-8859-1, so that
 * the separators and "%" stay. Encodings 6 .. 255 keep their one byte
 * segment, behind the FNC1 header. */
#define TESSERA_FNC1_NONE 0 /* default */
#define TESSERA_FNC1_FIRST 1
#define TESSERA_FNC1_SECOND 2
TESSERA_API int32_t tessera_set_fnc1(tessera_generator* generator, int32_t mode);
TESSERA_API int32_t tessera_get_fnc1(const tessera_generator* generator, int32_t* mode);
/* The application indicator of TESSERA_FNC1_SECOND (default 0): two digits
 * 00 .. 99 as their value, or a letter as its ASCII code + 100 ('a' is 197,
 * 'A' 165). Other values: TESSERA_E_INVALIDARG. */
TESSERA_API int32_t tessera_set_application_indicator(tessera_generator* generator, int32_t value);
TESSERA_API int32_t tessera_get_application_indicator(const tessera_generator* generator, int32_t* value);
/* GS1 data in its bracketed form, UTF-8, e.g. "(01)09521234543213(10)ABC":
 * each AI in brackets, its data up to the next "(". Checked: the AI is
 * assigned, its data's length is within the AI's bounds, digits where it
 * takes digits, GS1's character set 82 elsewhere, the check digit of AIs
 * 00, 01, 02, 03, 253, 255, 402, 410-417, 8003, 8006, 8017, 8018. On success
 * the text becomes the element string (the AIs and their data, a group
 * separator after each field of variable length but the last) and the FNC1
 * setting TESSERA_FNC1_FIRST (which stays for later texts until
 * tessera_set_fnc1 changes it). Otherwise TESSERA_E_INVALIDARG with a message
 * naming the AI and the fault (e.g. "GS1 data: AI (01) has the check digit
 * 4, the digits before it give 3."), and text and settings keep their values. */
TESSERA_API int32_t tessera_set_data_gs1(tessera_generator* generator, const char* bracketed, size_t length);

/* Bits of tessera_symbol_info.modes. */
#define TESSERA_MODE_NUMERIC 1
#define TESSERA_MODE_ALPHANUMERIC 2
#define TESSERA_MODE_BYTE 4
#define TESSERA_MODE_KANJI 8
#define TESSERA_MODE_ECI 16
typedef struct tessera_symbol_info {
    int32_t version;  /* 1..40, 0 for an empty grid; 1..4 for Micro QR M1..M4 */
    int32_t level;    /* TESSERA_LEVEL_* */
    int32_t mask;     /* 0..7 */
    int32_t modes;    /* bits of the modes used: 1 numeric, 2 alphanumeric, 4 byte, 8 Kanji, 16 ECI */
    int32_t segments; /* number of data segments */
    int32_t micro;    /* 1: a Micro QR symbol, 0: a QR code symbol */
} tessera_symbol_info;
/* What the current settings' symbol is: the one tessera_get_matrix returns
 * (the level after boosting). An empty grid gives all zeros. Fails as
 * tessera_get_matrix does. */
TESSERA_API int32_t tessera_get_symbol_info(tessera_generator* generator, tessera_symbol_info* info);

/*
 * Structured append: the text divided over 2 to 16 symbols that a reader
 * joins back into it. Each symbol opens with the structured-append header
 * (0011, its position, the number of symbols less one, and the parity of the
 * whole message: the XOR of every data byte, as the symbols carry them), then
 * its run of the text as one segment in the mode of the whole text. The
 * characters (numeric, alphanumeric) or bytes are cut into runs as even as
 * can be, the longer ones first (a UTF-8 character may be cut between two
 * symbols: readers join the bytes). All symbols share one version: the
 * smallest, from the minimum version on, that holds the longest run at the
 * level (or the fixed version), and one level (boosted for the longest run).
 * count 0 asks for the fewest symbols of the fixed version, or of version 40
 * without one; the version is then the smallest for that many. A text that
 * does not fit 16 symbols, one with fewer characters or bytes than symbols,
 * or one that gives no data fails with TESSERA_E_UNEXPECTED ("The text does
 * not fit 16 symbols of version 40 at level L: ..."), as do the segments
 * setting TESSERA_SEGMENTS_OPTIMAL and the ECI header, which structured
 * append does not combine with.
 */
#define TESSERA_STRUCTURED_APPEND_OFF (-1)
/* Which symbol of a division the grid, the symbol information and every save
 * give: count TESSERA_STRUCTURED_APPEND_OFF (default: one symbol, no header),
 * 0 (the fewest symbols) or 2 .. 16; index 0 .. 15, below count when count is
 * 2 .. 16 (an index beyond the fewest symbols fails the operation:
 * "The text is divided over 3 symbols: there is no part 3 ..."). */
TESSERA_API int32_t tessera_set_structured_append_part(tessera_generator* generator, int32_t count, int32_t index);
TESSERA_API int32_t tessera_get_structured_append_part(const tessera_generator* generator, int32_t* count,
                                                       int32_t* index);
typedef struct tessera_symbol {
    tessera_symbol_info info;
    int32_t rows; /* quiet zone included, as tessera_get_matrix gives it */
    int32_t columns;
    uint8_t* cells; /* rows x columns bytes, row-major, 1 = dark; owned by the list */
} tessera_symbol;
typedef struct tessera_symbol_list {
    int32_t count;           /* the number of symbols */
    tessera_symbol* symbols; /* in the order of their positions */
} tessera_symbol_list;
/* Every symbol of the division of the current settings' text over count
 * symbols (0: the fewest; 2 .. 16), under the other settings; the part
 * setting is not used. *list is freed with tessera_free_symbol_list. A count
 * out of range: TESSERA_E_INVALIDARG; a text that cannot be divided:
 * TESSERA_E_UNEXPECTED, *list untouched. */
TESSERA_API int32_t tessera_get_structured_append(tessera_generator* generator, int32_t count,
                                                  tessera_symbol_list** list);
/* Frees a list and its grids (NULL is accepted). */
TESSERA_API void tessera_free_symbol_list(tessera_symbol_list* list);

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

/*
 * Reading QR code symbols out of pictures: a picture file in memory, in a
 * file or in a caller's stream (BMP, PNG, JPEG, GIF, TIFF, WebP or icon, as
 * the library reads them), or a buffer of pixels. The result holds every
 * symbol found, in reading order of their top-left corners (top to bottom,
 * then left to right). A symbol whose data is beyond correction is not
 * reported: the texts given are the texts encoded. No symbol in the picture
 * is success with a count of 0. A picture that cannot be read fails with
 * TESSERA_E_UNEXPECTED and the reader's message (e.g. "Invalid image
 * format." and the signature line, or "No picture was read from ..."); bad
 * arguments fail with TESSERA_E_POINTER or TESSERA_E_INVALIDARG. On failure
 * *result is left untouched. These calls need no generator and may run on
 * several threads at once.
 */
typedef struct tessera_decode_options {
    /* 1: look for light symbols on a dark ground where no dark-on-light one reads; 0: dark on light only */
    int32_t light_on_dark;
    int32_t mirrored;    /* 1: also read symbols seen from behind (mirror images); 0: upright only */
    int32_t max_symbols; /* 0: every symbol found; 1 or more: stop after that many */
} tessera_decode_options;
/* The defaults, which options NULL stands for: both kinds tried, every symbol. */
/* clang-format off */
#define TESSERA_DECODE_OPTIONS_INIT {1, 1, 0}
/* clang-format on */

/* Segment modes beyond those of tessera_symbol_info.modes (they never appear
 * there): the headers a decoded symbol may carry. */
#define TESSERA_MODE_STRUCTURED_APPEND 32
#define TESSERA_MODE_FNC1_FIRST 64
#define TESSERA_MODE_FNC1_SECOND 128

typedef struct tessera_point {
    double x; /* picture pixels: pixel (x, y) covers x .. x + 1 */
    double y;
} tessera_point;

typedef struct tessera_decoded_segment {
    /* One TESSERA_MODE_* value: a data segment (numeric, alphanumeric, byte,
     * Kanji) or a header (ECI, structured append, FNC1). */
    int32_t mode;
    int32_t count; /* data segments: the value of the character count field; 0 for headers */
    /* TESSERA_MODE_ECI: its assignment number; data segments: the ECI in
     * force, -1 before any. */
    int32_t eci;
    int32_t application_indicator; /* TESSERA_MODE_FNC1_SECOND: 0 .. 99, or a letter's ASCII code + 100 */
    /* Data segments: digits and alphanumerics as ASCII, bytes as coded, Kanji
     * as Shift JIS pairs; zero-terminated, length without the terminator.
     * Empty for headers. */
    const uint8_t* bytes;
    size_t length;
    /* Data segments: 1 when the ECI in force names a character set this
     * reader does not know, or the bytes are not valid in it, so that the
     * symbol's text shows them as ISO-8859-1; else 0. */
    int32_t latin1_fallback;
} tessera_decoded_segment;

typedef struct tessera_structured_append_header {
    int32_t present; /* 1 when the symbol is part of a structured append, else 0 and all zeros */
    int32_t index;   /* its position, 0 .. 15 */
    int32_t total;   /* the number of symbols, 1 .. 16 */
    int32_t parity;  /* the XOR of every data byte of the whole message */
} tessera_structured_append_header;

typedef struct tessera_decoded_symbol {
    /* The data as a reader shows it, UTF-8, zero-terminated: byte data by its
     * ECI, else as UTF-8 when it is valid UTF-8 (a leading byte-order mark
     * dropped) and as ISO-8859-1 otherwise; Kanji from Shift JIS. */
    const char* text;
    size_t text_length; /* bytes, without the terminator */
    /* Every data segment's bytes in order; zero-terminated, but they may hold zeros. */
    const uint8_t* bytes;
    size_t bytes_length;         /* without the terminator */
    int32_t version;             /* 1 .. 40 */
    int32_t level;               /* TESSERA_LEVEL_* */
    int32_t mask;                /* 0 .. 7 */
    int32_t mirrored;            /* 1: the symbol was a mirror image */
    int32_t light_on_dark;       /* 1: light modules on a dark ground */
    int32_t corrected_codewords; /* codewords Reed-Solomon corrected, over all blocks */
    /* The outer corners of the symbol (without quiet zone) in the picture:
     * at the top-left finder pattern, at the top-right one, the corner
     * without one, at the bottom-left one. */
    tessera_point corners[4];
    tessera_structured_append_header structured_append;
    int32_t segment_count;
    const tessera_decoded_segment* segments; /* in the order of the data */
} tessera_decoded_symbol;

typedef struct tessera_decode_result {
    int32_t count;                         /* symbols found, 0 when none */
    const tessera_decoded_symbol* symbols; /* NULL when count is 0 */
} tessera_decode_result;

/*
 * A caller's stream to read a picture from, at its current position.
 * read:  stores up to count bytes in buffer and returns how many, 0 at the
 *        end, or a negative value on failure ("The caller's stream failed to
 *        read.").
 * seek:  optional (may be NULL), as tessera_stream's. Without it the stream
 *        is read to its end once and the picture read from memory.
 * size:  optional (may be NULL), as tessera_stream's; used with seek only.
 */
typedef struct tessera_input_stream {
    void* context;
    int64_t (*read)(void* context, void* buffer, size_t count);
    int (*seek)(void* context, int64_t offset, int origin, int64_t* position);
    int (*size)(void* context, int64_t* size);
} tessera_input_stream;

/* Pixel formats of tessera_decode_pixels: bytes per pixel and their order. */
#define TESSERA_PIXELS_GREY 0 /* 1 byte: 0 black .. 255 white */
#define TESSERA_PIXELS_RGB 1  /* 3 bytes: red, green, blue */
#define TESSERA_PIXELS_RGBA 2 /* 4 bytes: red, green, blue, alpha (not used) */
#define TESSERA_PIXELS_BGR 3  /* 3 bytes: blue, green, red */
#define TESSERA_PIXELS_BGRA 4 /* 4 bytes: blue, green, red, alpha (not used) */

/* options may be NULL (TESSERA_DECODE_OPTIONS_INIT); *result is freed with
 * tessera_decode_result_free. */
TESSERA_API int32_t tessera_decode_memory(const void* data, size_t length, const tessera_decode_options* options,
                                          tessera_decode_result** result);
/* path: UTF-8. */
TESSERA_API int32_t tessera_decode_file(const char* path, const tessera_decode_options* options,
                                        tessera_decode_result** result);
TESSERA_API int32_t tessera_decode_stream(const tessera_input_stream* stream, const tessera_decode_options* options,
                                          tessera_decode_result** result);
/* width x height pixels (each 1 or more), rows top-down, stride bytes from
 * the start of one row to the next (at least width x bytes per pixel).
 * Colours count as grey 0.299 R + 0.587 G + 0.114 B. */
TESSERA_API int32_t tessera_decode_pixels(const void* pixels, int32_t width, int32_t height, ptrdiff_t stride,
                                          int32_t format, const tessera_decode_options* options,
                                          tessera_decode_result** result);
/* Frees a result with all it holds (NULL is accepted). */
TESSERA_API void tessera_decode_result_free(tessera_decode_result* result);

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
