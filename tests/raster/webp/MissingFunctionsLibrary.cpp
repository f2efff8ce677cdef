// Stands in for a libwebp that lacks most of the functions the binding needs:
// it has the two version functions only.

#if defined(_WIN32)
#define TESSERA_EXPORT extern "C" __declspec(dllexport)
#else
#define TESSERA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

TESSERA_EXPORT int WebPGetDecoderVersion() { return 0x010203; }
TESSERA_EXPORT int WebPGetEncoderVersion() { return 0x000A0B; }
