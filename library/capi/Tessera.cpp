// The exported C functions: thin wrappers over QRCodeGenerator::TQCodeGenerator.

#include <cstdlib>
#include <cstring>
#include <new>

#include "ApiErrors.h"
#include "ApiPath.h"
#include "CallbackStream.h"
#include "GeneratorHandle.h"
#include "LibraryEntry.h"
#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "foundation/strings/Utf16.h"
#include "encoder/Fnc1.h"
#include "encoder/Gs1ElementString.h"
#include "generator/QCodeGenerator.h"
#include "generator/vector/VectorSave.h"
#include "ApiSymbolInfo.h"
#include "tessera.h"

namespace Tessera::CApi {
// Declared here because ApiErrors.h does not declare these two. The signatures, noexcept included,
// must stay the same as the definitions in ApiErrors.cpp.
const char* LastErrorDescription() noexcept;
const char* LastErrorSource() noexcept;
} // namespace Tessera::CApi

using namespace Tessera::CApi;
using QRCodeGenerator::TQCodeGenerator;
using Varno::Common::EInvalidArgument;
using Varno::Common::ENullPointer;
using Varno::Common::Strings::kValidUtf8;
using Varno::Common::Strings::Utf16ToUtf8;
using Varno::Common::Strings::Utf8ToUtf16Strict;

namespace {

// malloc'ed, so that tessera_free is free().
template <typename T>
T* AllocateCopy(const T* data, size_t count, size_t extra) {
    // extra is the number of zeroed elements after the data; the text getters pass 1 for a
    // terminator. Three UTF-16 units thus take (3 + 1) * 2 = 8 bytes.
    void* memory = std::malloc((count + extra) * sizeof(T));
    if (!memory) throw std::bad_alloc();
    // Skipped for an empty source, since memcpy requires valid pointers even for 0 bytes. The
    // memset below still writes the terminator, so empty data gives a valid empty string.
    if (count) std::memcpy(memory, data, count * sizeof(T));
    std::memset(static_cast<T*>(memory) + count, 0, extra * sizeof(T));
    return static_cast<T*>(memory);
}

// The common path of the setters: null check of the handle, then set on the generator, all inside
// Guarded. function is the exported name and goes into the error text.
template <typename Setter>
int32_t SetSetting(tessera_generator* generator, const char* function, Setter set) {
    return Guarded([&] { set(RequirePointer(generator, function, "generator")->Generator); });
}

// Stores the result only when both pointers are good and get has returned, so a failed call leaves
// the caller's variable alone.
template <typename Getter>
int32_t GetSetting(const tessera_generator* generator, int32_t* value, const char* function, Getter get) {
    return Guarded([&] {
        const TQCodeGenerator& object = RequirePointer(generator, function, "generator")->Generator;
        *RequirePointer(value, function, "value") = get(object);
    });
}

using Varno::Common::QRCode::TSymbolOptions;

// Both limits are included: with 1 and 40, the values 1 and 40 pass while 0 and 41 are refused.
void RequireInRange(const char* function, int32_t value, int32_t low, int32_t high) {
    if (value < low || value > high)
        Raise(EInvalidArgument(std::string(function) + ": the value " + std::to_string(value) + " is out of range " +
                               std::to_string(low) + " to " + std::to_string(high) + "."));
}

using QRCodeGenerator::TPictureOptions;

// An extension's setter: the value checked against its range, then stored in
// a copy of the options (symbol or picture) that goes back to the generator.
template <auto Get, auto Put, typename Store>
int32_t SetExtension(tessera_generator* generator, const char* function, int32_t value, int32_t low, int32_t high,
                     Store store) {
    // Get and Put are pointers to member functions, which lets the same code serve both groups of
    // options. auto makes a copy even if the getter returns a reference, so store cannot alter the
    // generator directly, and Put is reached only with a value in range.
    return SetSetting(generator, function, [&](TQCodeGenerator& object) {
        RequireInRange(function, value, low, high);
        auto options = (object.*Get)();
        store(options, value);
        (object.*Put)(options);
    });
}

// The form for symbol options; store receives the copied TSymbolOptions and the checked value.
template <typename Store>
int32_t SetOption(tessera_generator* generator, const char* function, int32_t value, int32_t low, int32_t high,
                  Store store) {
    return SetExtension<&TQCodeGenerator::GetOptions, &TQCodeGenerator::SetOptions>(generator, function, value, low,
                                                                                    high, store);
}

// The same for picture options such as resolution and transparency, which are held apart from the
// symbol options.
template <typename Store>
int32_t SetPictureOption(tessera_generator* generator, const char* function, int32_t value, int32_t low, int32_t high,
                         Store store) {
    return SetExtension<&TQCodeGenerator::GetPictureOptions, &TQCodeGenerator::SetPictureOptions>(
        generator, function, value, low, high, store);
}

// The cast brings narrower fields, such as the uint8_t alpha values and bool flags, to the int32_t
// of the C interface.
template <typename Read>
int32_t GetPictureOption(const tessera_generator* generator, int32_t* value, const char* function, Read read) {
    return GetSetting(generator, value, function, [&](const TQCodeGenerator& object) {
        return static_cast<int32_t>(read(object.GetPictureOptions()));
    });
}

// The counterpart of SetOption: read picks one field, and a bool field arrives as 0 or 1.
template <typename Read>
int32_t GetOption(const tessera_generator* generator, int32_t* value, const char* function, Read read) {
    return GetSetting(generator, value, function,
                      [&](const TQCodeGenerator& object) { return static_cast<int32_t>(read(object.GetOptions())); });
}

// save takes a generator and a destination, so one function per format serves files and streams
// alike. The generator is checked before the path.
template <typename Save>
int32_t SaveToFile(tessera_generator* generator, const char* path, const char* function, Save save) {
    return Guarded([&] {
        TQCodeGenerator& object = RequirePointer(generator, function, "generator")->Generator;
        QRCodeGenerator::TFileDestination destination(RequirePath(path, function));
        save(object, destination);
    });
}

template <typename Save>
int32_t SaveToStream(tessera_generator* generator, const tessera_stream* stream, const char* function, Save save) {
    return Guarded([&] {
        TQCodeGenerator& object = RequirePointer(generator, function, "generator")->Generator;
        RequirePointer(stream, function, "stream");
        // Refused up front, because TCallbackStream::Write would accept 0 bytes without a callback
        // and the caller would get a less clear error. The seek and size callbacks may be absent;
        // TCallbackStream has its own answer for that.
        if (!stream->write) Raise(ENullPointer(std::string(function) + ": the stream has no write callback."));
        // Declared before the destination that is built on it, so it is destroyed after it.
        TCallbackStream callbacks(*stream);
        QRCodeGenerator::TStreamDestination destination(callbacks);
        save(object, destination);
    });
}

// These four functions give the formats one signature, so that SaveToFile and SaveToStream can
// take them as arguments.
void SaveBitmap(TQCodeGenerator& generator, QRCodeGenerator::IDestination& destination) {
    generator.SaveBitmap(destination);
}
void SavePNG(TQCodeGenerator& generator, QRCodeGenerator::IDestination& destination) { generator.SavePNG(destination); }
// The vector formats go through the free function SaveVectorPicture with a format value, where
// bitmap and PNG are methods of the generator.
void SaveSvg(TQCodeGenerator& generator, QRCodeGenerator::IDestination& destination) {
    SaveVectorPicture(generator, QRCodeGenerator::TVectorFormat::Svg, destination);
}
void SaveEps(TQCodeGenerator& generator, QRCodeGenerator::IDestination& destination) {
    SaveVectorPicture(generator, QRCodeGenerator::TVectorFormat::Eps, destination);
}

} // namespace

extern "C" {

// Returns a pointer and not a code, so null is the only sign of failure; the reason is then
// available from tessera_error_description on the same thread.
TESSERA_API tessera_generator* tessera_generator_new(void) {
    tessera_generator* generator = nullptr;
    // Without a completed start-up no generator is created. The other calls on a generator need a
    // handle from here, so they do not repeat this test.
    if (!StartupFailure().empty()) {
        RecordFailure(kUnexpected, StartupFailure());
        return nullptr;
    }
    // If the allocation or the constructor throws, the assignment does not happen and generator
    // stays null.
    const int32_t result = Guarded([&] { generator = new tessera_generator; });
    return result == kOk ? generator : nullptr;
}

// Pairs with the new in tessera_generator_new, so a handle must come here and not to tessera_free.
// Deleting null does nothing.
TESSERA_API void tessera_generator_free(tessera_generator* generator) { delete generator; }

// No range is checked at this level; the value goes to the generator as it is, and an exception
// from there becomes the returned code. The background color, size and quiet zone setters work the
// same way.
TESSERA_API int32_t tessera_set_color(tessera_generator* g, int32_t value) {
    return SetSetting(g, "tessera_set_color", [&](TQCodeGenerator& o) { o.SetColor(value); });
}
TESSERA_API int32_t tessera_get_color(const tessera_generator* g, int32_t* value) {
    return GetSetting(g, value, "tessera_get_color", [](const TQCodeGenerator& o) { return o.GetColor(); });
}
TESSERA_API int32_t tessera_set_background_color(tessera_generator* g, int32_t value) {
    return SetSetting(g, "tessera_set_background_color", [&](TQCodeGenerator& o) { o.SetBackgroundColor(value); });
}
TESSERA_API int32_t tessera_get_background_color(const tessera_generator* g, int32_t* value) {
    return GetSetting(g, value, "tessera_get_background_color",
                      [](const TQCodeGenerator& o) { return o.GetBackgroundColor(); });
}
TESSERA_API int32_t tessera_set_size(tessera_generator* g, int32_t value) {
    return SetSetting(g, "tessera_set_size", [&](TQCodeGenerator& o) { o.SetSize(value); });
}
TESSERA_API int32_t tessera_get_size(const tessera_generator* g, int32_t* value) {
    return GetSetting(g, value, "tessera_get_size", [](const TQCodeGenerator& o) { return o.GetSize(); });
}
TESSERA_API int32_t tessera_set_quiet_zone(tessera_generator* g, int32_t value) {
    return SetSetting(g, "tessera_set_quiet_zone", [&](TQCodeGenerator& o) { o.SetQuietZone(value); });
}
TESSERA_API int32_t tessera_get_quiet_zone(const tessera_generator* g, int32_t* value) {
    return GetSetting(g, value, "tessera_get_quiet_zone", [](const TQCodeGenerator& o) { return o.GetQuietZone(); });
}
// The generator holds the encoding unsigned while the C interface uses int32_t. The bits are kept
// both ways: -1 goes in as 4294967295 and tessera_get_encoding gives -1 again.
TESSERA_API int32_t tessera_set_encoding(tessera_generator* g, int32_t value) {
    return SetSetting(g, "tessera_set_encoding",
                      [&](TQCodeGenerator& o) { o.SetEncoding(static_cast<uint32_t>(value)); });
}
TESSERA_API int32_t tessera_get_encoding(const tessera_generator* g, int32_t* value) {
    return GetSetting(g, value, "tessera_get_encoding",
                      [](const TQCodeGenerator& o) { return static_cast<int32_t>(o.GetEncoding()); });
}

// count is in 16-bit units, not bytes or characters, so a character outside the basic plane counts
// as 2.
TESSERA_API int32_t tessera_set_data_utf16(tessera_generator* g, const uint16_t* units, size_t count) {
    return Guarded([&] {
        TQCodeGenerator& object = RequirePointer(g, "tessera_set_data_utf16", "generator")->Generator;
        // Null units are accepted with count 0, which sets empty data.
        if (count) RequirePointer(units, "tessera_set_data_utf16", "units");
        // The explicit count keeps zero units inside the data; the text needs no terminator.
        object.SetData(std::u16string(reinterpret_cast<const char16_t*>(units), count));
    });
}

TESSERA_API int32_t tessera_set_data_utf8(tessera_generator* g, const char* text, size_t length) {
    return Guarded([&] {
        TQCodeGenerator& object = RequirePointer(g, "tessera_set_data_utf8", "generator")->Generator;
        if (length) RequirePointer(text, "tessera_set_data_utf8", "text");
        std::u16string data;
        // length alone sets the end of the text, so zero bytes inside it are kept. A null text can
        // get here only with length 0, and the empty literal then stands in for it.
        const size_t offset = Utf8ToUtf16Strict(std::string_view(text ? text : "", length), data);
        // Raised before SetData, so text that is not valid leaves the earlier data in place. The
        // offset counts from 0: in "ab" followed by a stray byte FF, the fault is at offset 2.
        if (offset != kValidUtf8)
            Raise(EInvalidArgument("tessera_set_data_utf8: invalid UTF-8 at byte offset " + std::to_string(offset) +
                                   "."));
        object.SetData(std::move(data));
    });
}

TESSERA_API int32_t tessera_get_data_utf16(const tessera_generator* g, uint16_t** units, size_t* count) {
    return Guarded([&] {
        const TQCodeGenerator& object = RequirePointer(g, "tessera_get_data_utf16", "generator")->Generator;
        RequirePointer(units, "tessera_get_data_utf16", "units");
        // A reference is enough, as the copy handed out is made within this call. The caller owns
        // that copy and releases it with tessera_free.
        const std::u16string& data = object.GetData();
        *units = AllocateCopy(reinterpret_cast<const uint16_t*>(data.data()), data.size(), 1);
        // The count is optional and leaves out the terminator. A caller whose data may contain
        // zero units needs it, since the first zero would otherwise look like the end.
        if (count) *count = data.size();
    });
}

TESSERA_API int32_t tessera_get_data_utf8(const tessera_generator* g, char** text, size_t* length) {
    return Guarded([&] {
        const TQCodeGenerator& object = RequirePointer(g, "tessera_get_data_utf8", "generator")->Generator;
        RequirePointer(text, "tessera_get_data_utf8", "text");
        // Converted on each call from the UTF-16 the generator holds, so the caller gets UTF-8
        // whichever setter was used.
        const std::string data = Utf16ToUtf8(object.GetData());
        *text = AllocateCopy(data.data(), data.size(), 1);
        // Counts UTF-8 bytes without the terminator: "é" gives 2 here but 1 from
        // tessera_get_data_utf16.
        if (length) *length = data.size();
    });
}

TESSERA_API int32_t tessera_get_matrix(tessera_generator* g, int32_t* rows, int32_t* columns, uint8_t** cells) {
    return Guarded([&] {
        const TQCodeGenerator& object = RequirePointer(g, "tessera_get_matrix", "generator")->Generator;
        // All three outputs are checked before the matrix is made, because they are assigned
        // together at the end and a null found there would strand the allocated cells.
        RequirePointer(rows, "tessera_get_matrix", "rows");
        RequirePointer(columns, "tessera_get_matrix", "columns");
        RequirePointer(cells, "tessera_get_matrix", "cells");
        // Straight into the memory the caller frees: no copy of the grid.
        struct TOwned {
            // A static member function, because WriteMatrix is given a plain function with a
            // separate context pointer. The context is the address of memory, through which the
            // block gets back to this call.
            static uint8_t* Allocate(void* context, size_t bytes) {
                void* memory = std::malloc(bytes);
                // Passes through WriteMatrix to Guarded, which turns it into kOutOfMemory.
                if (!memory) throw std::bad_alloc();
                return *static_cast<uint8_t**>(context) = static_cast<uint8_t*>(memory);
            }
        };
        uint8_t* memory = nullptr; // nothing can fail once it is allocated
        // The symbol is square, so one side length serves as both rows and columns.
        const int32_t side = object.WriteMatrix(&TOwned::Allocate, &memory);
        *rows = side;
        *columns = side;
        *cells = memory;
    });
}

// The eight save calls differ only in target and format. The name passed along must match the
// exported function, because it appears in the error text.
TESSERA_API int32_t tessera_save_bitmap_file(tessera_generator* g, const char* path) {
    return SaveToFile(g, path, "tessera_save_bitmap_file", SaveBitmap);
}
TESSERA_API int32_t tessera_save_png_file(tessera_generator* g, const char* path) {
    return SaveToFile(g, path, "tessera_save_png_file", SavePNG);
}
// The stream structure is read only during the call; TCallbackStream copies its context and
// function pointers and does not take ownership of the context.
TESSERA_API int32_t tessera_save_bitmap_stream(tessera_generator* g, const tessera_stream* stream) {
    return SaveToStream(g, stream, "tessera_save_bitmap_stream", SaveBitmap);
}
TESSERA_API int32_t tessera_save_png_stream(tessera_generator* g, const tessera_stream* stream) {
    return SaveToStream(g, stream, "tessera_save_png_stream", SavePNG);
}

TESSERA_API int32_t tessera_save_svg_file(tessera_generator* g, const char* path) {
    return SaveToFile(g, path, "tessera_save_svg_file", SaveSvg);
}
TESSERA_API int32_t tessera_save_eps_file(tessera_generator* g, const char* path) {
    return SaveToFile(g, path, "tessera_save_eps_file", SaveEps);
}
TESSERA_API int32_t tessera_save_svg_stream(tessera_generator* g, const tessera_stream* stream) {
    return SaveToStream(g, stream, "tessera_save_svg_stream", SaveSvg);
}
TESSERA_API int32_t tessera_save_eps_stream(tessera_generator* g, const tessera_stream* stream) {
    return SaveToStream(g, stream, "tessera_save_eps_stream", SaveEps);
}

// The named levels L and H are the ends of the accepted range, so the check relies on the
// constants between them being consecutive.
TESSERA_API int32_t tessera_set_error_correction(tessera_generator* g, int32_t level) {
    return SetOption(g, "tessera_set_error_correction", level, TESSERA_LEVEL_L, TESSERA_LEVEL_H,
                     [](TSymbolOptions& o, int32_t v) { o.Level = v; });
}
TESSERA_API int32_t tessera_get_error_correction(const tessera_generator* g, int32_t* level) {
    return GetOption(g, level, "tessera_get_error_correction", [](const TSymbolOptions& o) { return o.Level; });
}
// The range check has already limited the value to 0 or 1, so it can be stored without a further
// test.
TESSERA_API int32_t tessera_set_boost_error(tessera_generator* g, int32_t on) {
    return SetOption(g, "tessera_set_boost_error", on, 0, 1, [](TSymbolOptions& o, int32_t v) { o.BoostLevel = v; });
}
TESSERA_API int32_t tessera_get_boost_error(const tessera_generator* g, int32_t* on) {
    return GetOption(g, on, "tessera_get_boost_error", [](const TSymbolOptions& o) { return o.BoostLevel; });
}
// Versions run from 1 to 40 as QR codes define them. Only this value's own range is checked here,
// not how it relates to a fixed version.
TESSERA_API int32_t tessera_set_min_version(tessera_generator* g, int32_t version) {
    return SetOption(g, "tessera_set_min_version", version, 1, 40,
                     [](TSymbolOptions& o, int32_t v) { o.MinVersion = v; });
}
TESSERA_API int32_t tessera_get_min_version(const tessera_generator* g, int32_t* version) {
    return GetOption(g, version, "tessera_get_min_version", [](const TSymbolOptions& o) { return o.MinVersion; });
}
// Accepts 0 in addition to the real versions 1 to 40, unlike the minimum version, where 0 is
// refused.
TESSERA_API int32_t tessera_set_fixed_version(tessera_generator* g, int32_t version) {
    return SetOption(g, "tessera_set_fixed_version", version, 0, 40,
                     [](TSymbolOptions& o, int32_t v) { o.FixedVersion = v; });
}
TESSERA_API int32_t tessera_get_fixed_version(const tessera_generator* g, int32_t* version) {
    return GetOption(g, version, "tessera_get_fixed_version", [](const TSymbolOptions& o) { return o.FixedVersion; });
}
// QR codes have the mask patterns 0 to 7; -1 is the one accepted value that names no pattern.
TESSERA_API int32_t tessera_set_mask(tessera_generator* g, int32_t mask) {
    return SetOption(g, "tessera_set_mask", mask, -1, 7, [](TSymbolOptions& o, int32_t v) { o.Mask = v; });
}
TESSERA_API int32_t tessera_get_mask(const tessera_generator* g, int32_t* mask) {
    return GetOption(g, mask, "tessera_get_mask", [](const TSymbolOptions& o) { return o.Mask; });
}
// The option is a flag, so the constant is compared and not stored. tessera_get_segments maps the
// flag back to the same two constants.
TESSERA_API int32_t tessera_set_segments(tessera_generator* g, int32_t how) {
    return SetOption(g, "tessera_set_segments", how, TESSERA_SEGMENTS_SINGLE, TESSERA_SEGMENTS_OPTIMAL,
                     [](TSymbolOptions& o, int32_t v) { o.OptimalSegments = v == TESSERA_SEGMENTS_OPTIMAL; });
}
TESSERA_API int32_t tessera_get_segments(const tessera_generator* g, int32_t* how) {
    return GetOption(g, how, "tessera_get_segments", [](const TSymbolOptions& o) {
        return o.OptimalSegments ? TESSERA_SEGMENTS_OPTIMAL : TESSERA_SEGMENTS_SINGLE;
    });
}
TESSERA_API int32_t tessera_set_eci(tessera_generator* g, int32_t on) {
    return SetOption(g, "tessera_set_eci", on, 0, 1, [](TSymbolOptions& o, int32_t v) { o.Eci = v; });
}
TESSERA_API int32_t tessera_get_eci(const tessera_generator* g, int32_t* on) {
    return GetOption(g, on, "tessera_get_eci", [](const TSymbolOptions& o) { return o.Eci; });
}
TESSERA_API int32_t tessera_set_micro(tessera_generator* g, int32_t how) {
    return SetOption(g, "tessera_set_micro", how, TESSERA_MICRO_OFF, TESSERA_MICRO_AUTO,
                     [](TSymbolOptions& o, int32_t v) { o.Micro = v; });
}
TESSERA_API int32_t tessera_get_micro(const tessera_generator* g, int32_t* how) {
    return GetOption(g, how, "tessera_get_micro", [](const TSymbolOptions& o) { return o.Micro; });
}

TESSERA_API int32_t tessera_set_fnc1(tessera_generator* g, int32_t mode) {
    return SetOption(g, "tessera_set_fnc1", mode, TESSERA_FNC1_NONE, TESSERA_FNC1_SECOND,
                     [](TSymbolOptions& o, int32_t v) { o.Fnc1 = v; });
}
TESSERA_API int32_t tessera_get_fnc1(const tessera_generator* g, int32_t* mode) {
    return GetOption(g, mode, "tessera_get_fnc1", [](const TSymbolOptions& o) { return o.Fnc1; });
}
// The valid values form three separate ranges, which the low and high of SetOption cannot express,
// so the check and the copy of the options are written out here. Letters are their ASCII code plus
// 100: "A" is 65 and gives 165, "z" is 122 and gives 222. The numbers 0 to 99 stand for
// themselves.
TESSERA_API int32_t tessera_set_application_indicator(tessera_generator* g, int32_t value) {
    return SetSetting(g, "tessera_set_application_indicator", [&](TQCodeGenerator& object) {
        if (!Varno::Common::QRCode::IsApplicationIndicator(value))
            Raise(EInvalidArgument("tessera_set_application_indicator: the value " + std::to_string(value) +
                                   " is no application indicator (0 to 99, or a letter's ASCII code + 100: 165 "
                                   "to 190, 197 to 222)."));
        // Reached only with a valid value. The whole set of options is copied and put back, so the
        // other settings are kept.
        TSymbolOptions options = object.GetOptions();
        options.ApplicationIndicator = value;
        object.SetOptions(options);
    });
}
TESSERA_API int32_t tessera_get_application_indicator(const tessera_generator* g, int32_t* value) {
    return GetOption(g, value, "tessera_get_application_indicator",
                     [](const TSymbolOptions& o) { return o.ApplicationIndicator; });
}
// Sets two things at once: the parsed text as data and the FNC1 mode that marks it as GS1.
// tessera_get_fnc1 reports the changed mode afterwards.
TESSERA_API int32_t tessera_set_data_gs1(tessera_generator* g, const char* bracketed, size_t length) {
    return SetSetting(g, "tessera_set_data_gs1", [&](TQCodeGenerator& object) {
        if (length) RequirePointer(bracketed, "tessera_set_data_gs1", "bracketed");
        // Parsing comes before both changes, so a faulty element string leaves the generator's
        // mode and data untouched. Null is accepted with length 0 and parsed as empty text.
        auto parsed = Varno::Common::QRCode::Gs1::ParseBracketed(std::string_view(bracketed ? bracketed : "", length));
        // The parser reports faults as text and not by an exception; raising it here gives the
        // caller kInvalidArgument with the parser's own wording.
        if (!parsed.Error.empty()) Raise(EInvalidArgument(parsed.Error));
        TSymbolOptions options = object.GetOptions();
        options.Fnc1 = TESSERA_FNC1_FIRST;
        object.SetOptions(options);
        object.SetData(std::move(parsed.Text));
    });
}

// The upper limit is the generator's own constant, so a change there also moves the check and the
// message. 0 is accepted as well.
TESSERA_API int32_t tessera_set_dpi(tessera_generator* g, int32_t dpi) {
    return SetPictureOption(g, "tessera_set_dpi", dpi, 0, QRCodeGenerator::kMaxDpi,
                            [](TPictureOptions& o, int32_t v) { o.Dpi = v; });
}
TESSERA_API int32_t tessera_get_dpi(const tessera_generator* g, int32_t* dpi) {
    return GetPictureOption(g, dpi, "tessera_get_dpi", [](const TPictureOptions& o) { return o.Dpi; });
}
// The range 0 to 255 is what makes the cast to uint8_t lossless; without the check, 256 would be
// stored as 0.
TESSERA_API int32_t tessera_set_background_alpha(tessera_generator* g, int32_t alpha) {
    return SetPictureOption(g, "tessera_set_background_alpha", alpha, 0, 255,
                            [](TPictureOptions& o, int32_t v) { o.BackgroundAlpha = static_cast<uint8_t>(v); });
}
TESSERA_API int32_t tessera_get_background_alpha(const tessera_generator* g, int32_t* alpha) {
    return GetPictureOption(g, alpha, "tessera_get_background_alpha",
                            [](const TPictureOptions& o) { return o.BackgroundAlpha; });
}
TESSERA_API int32_t tessera_set_color_alpha(tessera_generator* g, int32_t alpha) {
    return SetPictureOption(g, "tessera_set_color_alpha", alpha, 0, 255,
                            [](TPictureOptions& o, int32_t v) { o.ColorAlpha = static_cast<uint8_t>(v); });
}
TESSERA_API int32_t tessera_get_color_alpha(const tessera_generator* g, int32_t* alpha) {
    return GetPictureOption(g, alpha, "tessera_get_color_alpha", [](const TPictureOptions& o) { return o.ColorAlpha; });
}
// The field is a bool, so the checked 0 or 1 is turned into one explicitly; the getter gives back
// 0 or 1.
TESSERA_API int32_t tessera_set_svg_module_units(tessera_generator* g, int32_t on) {
    return SetPictureOption(g, "tessera_set_svg_module_units", on, 0, 1,
                            [](TPictureOptions& o, int32_t v) { o.SvgModuleUnits = v != 0; });
}
TESSERA_API int32_t tessera_get_svg_module_units(const tessera_generator* g, int32_t* on) {
    return GetPictureOption(g, on, "tessera_get_svg_module_units",
                            [](const TPictureOptions& o) { return o.SvgModuleUnits; });
}

TESSERA_API int32_t tessera_get_symbol_info(tessera_generator* g, tessera_symbol_info* info) {
    return Guarded([&] {
        const TQCodeGenerator& object = RequirePointer(g, "tessera_get_symbol_info", "generator")->Generator;
        RequirePointer(info, "tessera_get_symbol_info", "info");
        // Fetched into a local first, so if the generator raises, the caller's structure keeps its
        // old contents.
        const Varno::Common::QRCode::TSymbolInfo found = object.GetSymbolInfo();
        *info = Tessera::CApi::ApiSymbolInfo(found);
    });
}

// The pointer refers to the calling thread's own record and must not be freed. It holds until the
// next failure recorded on that thread, so a caller who needs the text longer has to copy it. A
// successful call does not clear the record; the returned code, not this text, tells whether a
// call failed.
TESSERA_API const char* tessera_error_description(void) { return LastErrorDescription(); }
TESSERA_API const char* tessera_error_source(void) { return LastErrorSource(); }

// For the blocks from the data getters and tessera_get_matrix, which come from malloc. A generator
// handle is made with new and belongs to tessera_generator_free instead.
TESSERA_API void tessera_free(void* memory) { std::free(memory); }

} // extern "C"
