# The fuzz targets, one list for both builds: fuzz/CMakeLists.txt links each
# with libFuzzer, tests/fuzz/CMakeLists.txt with the replay main, which runs
# fuzz/corpus/NAME (seeds and regression inputs) as an ordinary test.
# For each NAME: NAME_SOURCES (in fuzz/), NAME_LIBS and, where needed,
# NAME_DEFINITIONS and NAME_CORPUS (the folders of fuzz/corpus it starts
# from; NAME unless given).
set(TESSERA_FUZZ_TARGETS
  utf8_strict capi_utf8 capi_symbol_options capi_micro capi_gs1 capi_structured_append command_line deflate_round_trip
  picture_load picture_bmp picture_png picture_jpeg picture_gif picture_tiff picture_webp
  icon_reader webp debug_view url_passwords decoder)

set(utf8_strict_SOURCES Utf8StrictFuzz.cpp)
set(utf8_strict_LIBS tessera_foundation)

set(capi_utf8_SOURCES CApiUtf8Fuzz.cpp)
set(capi_utf8_LIBS tessera_capi tessera_foundation)

set(capi_symbol_options_SOURCES CApiSymbolOptionsFuzz.cpp)
set(capi_symbol_options_LIBS tessera_capi)

set(capi_micro_SOURCES CApiMicroFuzz.cpp)
set(capi_micro_LIBS tessera_capi)

set(capi_gs1_SOURCES CApiGs1Fuzz.cpp)
set(capi_gs1_LIBS tessera_capi)

set(capi_structured_append_SOURCES CApiStructuredAppendFuzz.cpp)
set(capi_structured_append_LIBS tessera_capi)

set(command_line_SOURCES CommandLineFuzz.cpp)
set(command_line_LIBS tessera_tool_options)

set(deflate_round_trip_SOURCES DeflateRoundTripFuzz.cpp)
set(deflate_round_trip_LIBS tessera_deflate ZLIB::ZLIB)

# LoadFromStream: the whole dispatch, then each format with its two first
# bytes fixed (TESSERA_FUZZ_SIGNATURE, little-endian).
set(picture_load_SOURCES PictureLoadFuzz.cpp)
set(picture_load_LIBS tessera_raster_input)
set(picture_load_CORPUS picture_load picture_bmp picture_png picture_jpeg picture_gif picture_tiff icon_reader webp)
foreach(format bmp:0x4D42 png:0x5089 jpeg:0xD8FF gif:0x4947 tiff:0x4949 webp:0x4952)
  string(REPLACE ":" ";" format ${format})
  list(GET format 0 name)
  list(GET format 1 signature)
  set(picture_${name}_SOURCES PictureLoadFuzz.cpp)
  set(picture_${name}_LIBS tessera_raster_input)
  set(picture_${name}_DEFINITIONS TESSERA_FUZZ_SIGNATURE=${signature})
endforeach()
# WebP pictures through the raster start from the binding's seeds.
set(picture_webp_CORPUS webp)

set(icon_reader_SOURCES IconReaderFuzz.cpp)
set(icon_reader_LIBS tessera_raster_input)

set(webp_SOURCES WebPFuzz.cpp)
set(webp_LIBS tessera_raster_input)

# The debug viewer's chunk reassembly and record decoding.
set(debug_view_SOURCES DebugViewFuzz.cpp)
set(debug_view_LIBS tessera_debugview)

# The masking of URL passwords in the process report's environment values.
set(url_passwords_SOURCES UrlPasswordsFuzz.cpp)
set(url_passwords_LIBS tessera_debugtools)

# The QR code reader: module grids through DecodeGrid, pictures through
# DecodeStream and grey buffers through DecodeGrey.
set(decoder_SOURCES DecoderFuzz.cpp)
set(decoder_LIBS tessera_decoder tessera_raster_input)

foreach(name IN LISTS TESSERA_FUZZ_TARGETS)
  if(NOT DEFINED ${name}_CORPUS)
    set(${name}_CORPUS ${name})
  endif()
  set(${name}_CORPUS_FOLDERS ${${name}_CORPUS})
  list(TRANSFORM ${name}_CORPUS_FOLDERS PREPEND ${PROJECT_SOURCE_DIR}/fuzz/corpus/)
endforeach()
