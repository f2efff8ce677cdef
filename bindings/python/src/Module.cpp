// tessera._tessera: the QR code symbol of libtessera as a Python object.
//
// A QRCode keeps its data (as UTF-16 units), its symbol choices and quiet
// zone, and the module grid made when it was created; it never changes
// afterwards, so one object may be used from several threads at once. Every
// picture is made by a generator of its own, with the GIL released while
// libtessera works. The arguments arrive checked by the package's Python part
// (tessera/_settings.py), which owns their names, forms and ranges. The
// reader, tessera.read, is in Read.cpp.

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "Errors.h"
#include "Read.h"
#include "tessera.h"

namespace py = pybind11;
using namespace TesseraPython;

namespace {

constexpr std::string_view kEncodings[] = {"auto", "numeric", "alphanumeric", "iso-8859-1", "utf-8", "utf-8-bom"};
constexpr char kLevelNames[] = "LMQH";

struct TFreeCells {
    void operator()(uint8_t* cells) const { tessera_free(cells); }
};
struct TFreeGenerator {
    void operator()(tessera_generator* generator) const { tessera_generator_free(generator); }
};
using TGenerator = std::unique_ptr<tessera_generator, TFreeGenerator>;

// A Python str as the UTF-16 units that COM would hand over: astral characters
// as surrogate pairs, lone surrogates kept as they are. A bytes object gives
// one unit per byte, each a Latin-1 character.
std::u16string ToUtf16(const py::object& data) {
    if (py::isinstance<py::bytes>(data)) {
        const std::string_view bytes = data.cast<std::string_view>();
        std::u16string units(bytes.size(), u'\0');
        std::transform(bytes.begin(), bytes.end(), units.begin(),
                       [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
        return units;
    }
    PyObject* object = data.ptr();
    if (!PyUnicode_Check(object)) throw py::type_error("data must be str or bytes");
    if (PyUnicode_READY(object) != 0) throw py::error_already_set();
    const Py_ssize_t length = PyUnicode_GetLength(object);
    const int kind = PyUnicode_KIND(object);
    const void* chars = PyUnicode_DATA(object);
    std::u16string units;
    units.reserve(static_cast<size_t>(length));
    if (kind == PyUnicode_1BYTE_KIND) {
        const auto* narrow = static_cast<const Py_UCS1*>(chars);
        units.assign(narrow, narrow + length);
    } else if (kind == PyUnicode_2BYTE_KIND) {
        const auto* wide = static_cast<const Py_UCS2*>(chars);
        units.assign(wide, wide + length);
    } else {
        const auto* wide = static_cast<const Py_UCS4*>(chars);
        for (Py_ssize_t i = 0; i < length; ++i) {
            const Py_UCS4 c = wide[i];
            if (c < 0x10000) {
                units.push_back(static_cast<char16_t>(c));
            } else {
                units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            }
        }
    }
    return units;
}

// 0xRRGGBB as libtessera's 0x00BBGGRR.
int32_t LibraryColor(uint32_t rgb) {
    return static_cast<int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// A picture in memory. It goes straight into a bytes object made beforehand
// with room for the size expected (a BMP's is known), and only what goes
// beyond that into a spill buffer, so that a large picture is copied once
// rather than three times. Filled without the GIL: nobody else sees the bytes
// object yet. A failed allocation fails the save ("Stream write error"); the
// flag turns that into a MemoryError.
class TMemoryPicture {
public:
    explicit TMemoryPicture(size_t expected)
        : FBytes(py::reinterpret_steal<py::object>(
              PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(expected)))) {
        if (!FBytes) throw py::error_already_set();
        FData = PyBytes_AsString(FBytes.ptr());
        FCapacity = expected;
    }

    static size_t Append(void* context, const void* data, size_t count) {
        auto* picture = static_cast<TMemoryPicture*>(context);
        const auto* bytes = static_cast<const char*>(data);
        const size_t fits = std::min(count, picture->FCapacity - picture->FUsed);
        std::memcpy(picture->FData + picture->FUsed, bytes, fits);
        picture->FUsed += fits;
        try {
            picture->FSpill.append(bytes + fits, count - fits);
        } catch (const std::bad_alloc&) {
            picture->FOutOfMemory = true;
            return 0;
        }
        return count;
    }

    bool OutOfMemory() const { return FOutOfMemory; }

    // With the GIL.
    py::object Take() {
        if (FUsed == FCapacity && FSpill.empty()) return std::move(FBytes);
        py::object joined = py::reinterpret_steal<py::object>(
            PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(FUsed + FSpill.size())));
        if (!joined) throw py::error_already_set();
        char* out = PyBytes_AsString(joined.ptr());
        std::memcpy(out, FData, FUsed);
        std::memcpy(out + FUsed, FSpill.data(), FSpill.size());
        return joined;
    }

private:
    py::object FBytes;
    char* FData = nullptr;
    size_t FCapacity = 0;
    size_t FUsed = 0;
    std::string FSpill;
    bool FOutOfMemory = false;
};

// 24-bit rows padded to 4 bytes after the 54 bytes of headers.
size_t BitmapFileSize(int32_t size) {
    const auto side = static_cast<size_t>(size);
    return 54 + side * ((3 * side + 3) & ~size_t{3});
}

enum class TPictureKind { Png, Bmp, Svg, Eps };

// The library's writers of each kind, to a caller's stream and to a file.
struct TPictureWriters {
    int32_t (*ToStream)(tessera_generator*, const tessera_stream*);
    int32_t (*ToFile)(tessera_generator*, const char*);
};
TPictureWriters WritersOf(TPictureKind kind) {
    switch (kind) {
    case TPictureKind::Bmp: return {tessera_save_bitmap_stream, tessera_save_bitmap_file};
    case TPictureKind::Svg: return {tessera_save_svg_stream, tessera_save_svg_file};
    case TPictureKind::Eps: return {tessera_save_eps_stream, tessera_save_eps_file};
    default: return {tessera_save_png_stream, tessera_save_png_file};
    }
}

// One picture's settings, checked by the caller; colours are 0xRRGGBB,
// opacities 0 to 255, a dpi of 0 writes none.
struct TPictureSettings {
    int32_t Size;
    uint32_t Color;
    uint32_t Background;
    int32_t QuietZone;
    int32_t ColorAlpha;
    int32_t BackgroundAlpha;
    int32_t Dpi;
    bool ModuleUnits;
};

// (size, color, background, quiet zone, color alpha, background alpha, dpi,
// module units), as tessera._settings.picture_values gives them.
TPictureSettings PictureSettingsOf(const py::tuple& picture) {
    if (picture.size() != 8) throw py::type_error("a picture takes 8 settings");
    const auto get = [&](size_t i) { return picture[i].cast<int32_t>(); };
    return {get(0), picture[1].cast<uint32_t>(), picture[2].cast<uint32_t>(), get(3), get(4), get(5),
            get(6), picture[7].cast<bool>()};
}

// One symbol of a structured append: the division's count (TESSERA_STRUCTURED_APPEND_OFF
// for a symbol of its own), the position, and the level, fixed version and mask all parts share.
struct TAppendChoice {
    int32_t Count = TESSERA_STRUCTURED_APPEND_OFF;
    int32_t Index = 0;
    int32_t Level = TESSERA_LEVEL_L;
    int32_t Version = 0;
    int32_t Mask = -1;
};

TAppendChoice AppendChoice(const py::object& append) {
    TAppendChoice choice;
    if (append.is_none()) return choice;
    const auto values = append.cast<py::tuple>();
    if (values.size() != 5) throw py::type_error("_append must be (count, index, level, version, mask)");
    choice = {values[0].cast<int32_t>(), values[1].cast<int32_t>(), values[2].cast<int32_t>(),
              values[3].cast<int32_t>(), values[4].cast<int32_t>()};
    return choice;
}

// The symbol beyond the text: each value as libtessera's setter takes it.
struct TSymbolChoices {
    int32_t Level = TESSERA_LEVEL_L;
    int32_t MinVersion = 1;
    int32_t FixedVersion = 0;
    int32_t Mask = -1;
    int32_t Segments = TESSERA_SEGMENTS_SINGLE;
    bool Boost = false;
    bool Eci = false;
    int32_t Micro = TESSERA_MICRO_OFF;
    bool Gs1 = false;        // the data is GS1's bracketed form
    int32_t Fnc1Second = -1; // the application indicator, -1 without FNC1 in second position
    TAppendChoice Append;

    bool IsDefault() const {
        return Level == TESSERA_LEVEL_L && MinVersion == 1 && FixedVersion == 0 && Mask == -1 &&
               Segments == TESSERA_SEGMENTS_SINGLE && !Boost && !Eci;
    }
};

// The settings of the choice on a generator (none for a symbol of its own).
void ApplyAppendChoice(tessera_generator* g, const TAppendChoice& choice) {
    if (choice.Count == TESSERA_STRUCTURED_APPEND_OFF) return;
    Check(tessera_set_error_correction(g, choice.Level), TFailureKind::Encode);
    Check(tessera_set_fixed_version(g, choice.Version), TFailureKind::Encode);
    Check(tessera_set_mask(g, choice.Mask), TFailureKind::Encode);
    Check(tessera_set_structured_append_part(g, choice.Count, choice.Index), TFailureKind::Encode);
}

class TQRCode {
public:
    // The settings as tessera._settings.symbol_settings checks them; a quiet
    // zone of -1 is the symbol's own (4, or 2 around a Micro QR symbol).
    TQRCode(py::object data, int32_t encoding, int32_t quietZone, const TSymbolChoices& choices)
        : FData(std::move(data)),
          FUnits(ToUtf16(FData)),
          FEncoding(encoding),
          FQuietZone(quietZone < 0 ? 4 : quietZone),
          FQuietZoneGiven(quietZone >= 0),
          FChoices(choices) {
        if (FChoices.Gs1) {
            const py::object utf8 =
                py::isinstance<py::bytes>(FData) ? FData : FData.attr("encode")("utf-8", "surrogatepass");
            FGs1Text = utf8.cast<std::string>();
        }
        py::gil_scoped_release release;
        const TGenerator generator = NewGenerator(FQuietZoneGiven ? FQuietZone : -1);
        uint8_t* cells = nullptr;
        Check(tessera_get_matrix(generator.get(), &FRows, &FColumns, &cells), TFailureKind::Encode);
        FCells.reset(cells);
        FShape[0] = FRows;
        FShape[1] = FColumns;
        FStrides[0] = FColumns;
        if (FChoices.Micro != TESSERA_MICRO_OFF) {
            tessera_symbol_info info{};
            Check(tessera_get_symbol_info(generator.get(), &info), TFailureKind::Encode);
            FIsMicro = info.micro != 0;
            if (FIsMicro && !FQuietZoneGiven) FQuietZone = (FRows - (9 + 2 * info.version)) / 2;
        }
    }

    int32_t Rows() const { return FRows; }
    int32_t Columns() const { return FColumns; }
    const py::object& Data() const { return FData; }
    int32_t QuietZone() const { return FQuietZone; }
    std::string_view Encoding() const { return kEncodings[FEncoding]; }
    // (position, total) of a structured-append symbol, from 0; None for a symbol of its own.
    py::object StructuredAppend() const {
        const TAppendChoice& append = FChoices.Append;
        if (append.Count == TESSERA_STRUCTURED_APPEND_OFF) return py::none();
        return py::make_tuple(append.Index, append.Count);
    }

    // The settings it was made with, as the constructor takes them:
    // (encoding, quiet_zone or -1, level, min_version, fixed_version, mask, segments, boost, eci,
    // micro, gs1, fnc1_second or -1, (count, index, level, version, mask) or None).
    py::tuple Choices() const {
        const TSymbolChoices& c = FChoices;
        const TAppendChoice& a = c.Append;
        py::object append = a.Count == TESSERA_STRUCTURED_APPEND_OFF
                                ? py::object(py::none())
                                : py::object(py::make_tuple(a.Count, a.Index, a.Level, a.Version, a.Mask));
        return py::make_tuple(FEncoding, FQuietZoneGiven ? FQuietZone : -1, c.Level, c.MinVersion, c.FixedVersion,
                              c.Mask, c.Segments, c.Boost, c.Eci, c.Micro, c.Gs1, c.Fnc1Second, append);
    }

    // 1 to 40 (1 to 4 for Micro QR M1 to M4); None when the text made no symbol (an empty text in UTF-8).
    py::object Version() const {
        if (FRows == 0) return py::none();
        if (FIsMicro) return py::int_((FColumns - 2 * FQuietZone - 9) / 2);
        return py::int_((FColumns - 2 * FQuietZone - 17) / 4);
    }
    bool IsMicro() const { return FIsMicro; }

    // The level after boosting, 'L' to 'H'; None without a symbol.
    py::object Level() {
        const tessera_symbol_info& info = Info();
        if (info.version == 0) return py::none();
        return py::str(std::string(1, kLevelNames[info.level]));
    }

    py::object Mask() {
        const tessera_symbol_info& info = Info();
        if (info.version == 0) return py::none();
        return py::int_(info.mask);
    }

    // TESSERA_MODE_* bits of the data segments (the ECI header left out).
    int32_t Modes() {
        return Info().modes &
               (TESSERA_MODE_NUMERIC | TESSERA_MODE_ALPHANUMERIC | TESSERA_MODE_BYTE | TESSERA_MODE_KANJI);
    }

    // Made on first use and kept: the grid never changes. Straight through
    // the C API, as the accessors' per-item checks cost more than the encoding.
    py::object Matrix() {
        if (FMatrix) return FMatrix;
        PyObject* const dark = Py_True;
        PyObject* const light = Py_False;
        py::tuple rows(FRows);
        for (int32_t r = 0; r < FRows; ++r) {
            PyObject* row = PyTuple_New(FColumns);
            if (!row) throw py::error_already_set();
            const uint8_t* cells = FCells.get() + static_cast<size_t>(r) * static_cast<size_t>(FColumns);
            for (int32_t c = 0; c < FColumns; ++c) {
                PyObject* value = cells[c] ? dark : light;
                Py_INCREF(value);
                PyTuple_SET_ITEM(row, c, value);
            }
            PyTuple_SET_ITEM(rows.ptr(), r, row);
        }
        FMatrix = std::move(rows);
        return FMatrix;
    }

    // The grid as a read-only buffer of Rows x Columns bytes, C-contiguous, so
    // that any request a reader may make is met.
    int FillBuffer(PyObject* owner, Py_buffer* view, int flags) {
        if ((flags & PyBUF_WRITABLE) == PyBUF_WRITABLE) {
            PyErr_SetString(PyExc_BufferError, "the module grid is read-only");
            view->obj = nullptr;
            return -1;
        }
        const bool shaped = (flags & PyBUF_ND) == PyBUF_ND;
        Py_INCREF(owner);
        view->obj = owner;
        view->buf = FCells.get();
        view->len = FShape[0] * FShape[1];
        view->itemsize = 1;
        view->readonly = 1;
        view->ndim = shaped ? 2 : 1;
        view->format = (flags & PyBUF_FORMAT) == PyBUF_FORMAT ? const_cast<char*>("B") : nullptr;
        view->shape = shaped ? FShape : nullptr;
        view->strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES ? FStrides : nullptr;
        view->suboffsets = nullptr;
        view->internal = nullptr;
        return 0;
    }

    // Of the grid, as QRCode.__eq__ compares the grids.
    size_t Hash() const {
        const std::string_view cells(reinterpret_cast<const char*>(FCells.get()), CellCount());
        return std::hash<std::string_view>{}(cells) ^ static_cast<size_t>(FColumns);
    }

    py::object Picture(TPictureKind kind, const py::tuple& picture) const {
        const TPictureSettings settings = PictureSettingsOf(picture);
        TMemoryPicture out(kind == TPictureKind::Bmp ? BitmapFileSize(settings.Size) : 0);
        {
            py::gil_scoped_release release;
            const TGenerator generator = NewGenerator(settings);
            const tessera_stream stream{&out, &TMemoryPicture::Append, nullptr, nullptr};
            const int32_t result = WritersOf(kind).ToStream(generator.get(), &stream);
            if (result != TESSERA_OK && out.OutOfMemory()) throw std::bad_alloc();
            Check(result, TFailureKind::Encode);
        }
        return out.Take();
    }

    void SaveFile(TPictureKind kind, const std::string& path, const py::tuple& picture) const {
        const TPictureSettings settings = PictureSettingsOf(picture);
        if (path.find('\0') != std::string::npos) throw py::value_error("embedded null byte in the path");
        py::gil_scoped_release release;
        const TGenerator generator = NewGenerator(settings);
        const int32_t result = WritersOf(kind).ToFile(generator.get(), path.c_str());
        Check(result, TFailureKind::Save);
    }

    std::string Repr() const {
        constexpr Py_ssize_t kPreview = 24;
        const Py_ssize_t length = py::len(FData);
        py::object shown = length > kPreview ? FData[py::slice(0, kPreview, 1)] : FData;
        std::string text = py::repr(shown).cast<std::string>();
        if (length > kPreview) text += "...";
        const std::string version =
            FRows == 0 ? "none" : (FIsMicro ? "M" : "") + py::str(Version()).cast<std::string>();
        return "<tessera.QRCode version " + version + ", " + std::to_string(FRows) + "x" + std::to_string(FColumns) +
               " modules, " + std::string(Encoding()) + ", " + text + ">";
    }

private:
    size_t CellCount() const { return static_cast<size_t>(FRows) * static_cast<size_t>(FColumns); }

    // What libtessera says of the symbol, asked once when first wanted (it
    // encodes the text again), without the GIL; a second thread waits here.
    const tessera_symbol_info& Info() {
        py::gil_scoped_release release;
        std::call_once(FInfoOnce, [this] {
            const TGenerator generator = NewGenerator(FQuietZone);
            Check(tessera_get_symbol_info(generator.get(), &FInfo), TFailureKind::Encode);
        });
        return FInfo;
    }

    // Called without the GIL: touches only this object's C++ members.
    TGenerator NewGenerator(int32_t quietZone) const {
        TGenerator generator(tessera_generator_new());
        if (!generator) throw std::bad_alloc();
        tessera_generator* g = generator.get();
        Check(tessera_set_encoding(g, FEncoding), TFailureKind::Encode);
        if (quietZone >= 0) Check(tessera_set_quiet_zone(g, quietZone), TFailureKind::Encode);
        Check(tessera_set_micro(g, FChoices.Micro), TFailureKind::Encode);
        Check(tessera_set_data_utf16(g, reinterpret_cast<const uint16_t*>(FUnits.data()), FUnits.size()),
              TFailureKind::Encode);
        if (FChoices.Gs1) Check(tessera_set_data_gs1(g, FGs1Text.data(), FGs1Text.size()), TFailureKind::Data);
        if (FChoices.Fnc1Second >= 0) {
            Check(tessera_set_fnc1(g, TESSERA_FNC1_SECOND), TFailureKind::Encode);
            Check(tessera_set_application_indicator(g, FChoices.Fnc1Second), TFailureKind::Encode);
        }
        if (!FChoices.IsDefault()) {
            Check(tessera_set_error_correction(g, FChoices.Level), TFailureKind::Encode);
            Check(tessera_set_min_version(g, FChoices.MinVersion), TFailureKind::Encode);
            Check(tessera_set_fixed_version(g, FChoices.FixedVersion), TFailureKind::Encode);
            Check(tessera_set_mask(g, FChoices.Mask), TFailureKind::Encode);
            Check(tessera_set_segments(g, FChoices.Segments), TFailureKind::Encode);
            Check(tessera_set_boost_error(g, FChoices.Boost ? 1 : 0), TFailureKind::Encode);
            Check(tessera_set_eci(g, FChoices.Eci ? 1 : 0), TFailureKind::Encode);
        }
        ApplyAppendChoice(g, FChoices.Append);
        return generator;
    }
    TGenerator NewGenerator(const TPictureSettings& picture) const {
        TGenerator generator = NewGenerator(picture.QuietZone);
        tessera_generator* g = generator.get();
        Check(tessera_set_size(g, picture.Size), TFailureKind::Encode);
        Check(tessera_set_color(g, LibraryColor(picture.Color)), TFailureKind::Encode);
        Check(tessera_set_background_color(g, LibraryColor(picture.Background)), TFailureKind::Encode);
        Check(tessera_set_color_alpha(g, picture.ColorAlpha), TFailureKind::Encode);
        Check(tessera_set_background_alpha(g, picture.BackgroundAlpha), TFailureKind::Encode);
        Check(tessera_set_dpi(g, picture.Dpi), TFailureKind::Encode);
        Check(tessera_set_svg_module_units(g, picture.ModuleUnits ? 1 : 0), TFailureKind::Encode);
        return generator;
    }

    py::object FData;
    std::u16string FUnits;
    int32_t FEncoding;
    int32_t FQuietZone;
    bool FQuietZoneGiven;
    TSymbolChoices FChoices;
    std::string FGs1Text; // the data in UTF-8 for tessera_set_data_gs1
    bool FIsMicro = false;
    int32_t FRows = 0;
    int32_t FColumns = 0;
    std::unique_ptr<uint8_t, TFreeCells> FCells;
    py::object FMatrix;
    Py_ssize_t FShape[2] = {0, 0}; // what buffer views point at while they live
    Py_ssize_t FStrides[2] = {0, 1};
    std::once_flag FInfoOnce;
    tessera_symbol_info FInfo{};
};

// A QRCode made by __new__ alone has memory for its C++ object but no object
// in it; every member goes through this check before it touches the object.
TQRCode& Initialised(py::handle self) {
    if (!py::isinstance<TQRCode>(self)) throw py::type_error("not a tessera.QRCode");
    auto* instance = reinterpret_cast<py::detail::instance*>(self.ptr());
    if (!instance->get_value_and_holder().holder_constructed())
        throw py::type_error("this tessera.QRCode was never initialised (QRCode.__init__ did not run)");
    return self.cast<TQRCode&>();
}

// The number of symbols of the division; the symbols themselves are the
// QRCode objects the Python side makes of each part.
int32_t StructuredAppendCount(const py::object& data, int32_t encoding, int32_t quietZone, const py::tuple& append) {
    const TAppendChoice choice = AppendChoice(append);
    const std::u16string units = ToUtf16(data);
    py::gil_scoped_release release;
    const TGenerator generator(tessera_generator_new());
    if (!generator) throw std::bad_alloc();
    tessera_generator* g = generator.get();
    Check(tessera_set_encoding(g, encoding), TFailureKind::Encode);
    Check(tessera_set_quiet_zone(g, quietZone), TFailureKind::Encode);
    Check(tessera_set_data_utf16(g, reinterpret_cast<const uint16_t*>(units.data()), units.size()),
          TFailureKind::Encode);
    ApplyAppendChoice(g, {choice.Count, 0, choice.Level, choice.Version, choice.Mask});
    tessera_symbol_list* list = nullptr;
    Check(tessera_get_structured_append(g, choice.Count, &list), TFailureKind::Encode);
    const int32_t count = list->count;
    tessera_free_symbol_list(list);
    return count;
}

// A member function of TQRCode as a Python method that checks its object first.
template <auto Member>
struct TChecked;
template <typename R, typename... A, R (TQRCode::*Member)(A...) const>
struct TChecked<Member> {
    static R Call(py::handle self, A... args) { return (Initialised(self).*Member)(std::forward<A>(args)...); }
};
template <typename R, typename... A, R (TQRCode::*Member)(A...)>
struct TChecked<Member> {
    static R Call(py::handle self, A... args) { return (Initialised(self).*Member)(std::forward<A>(args)...); }
};

// The type's buffer slot: it sets a Python error rather than letting a C++
// exception reach the interpreter.
int GetGridBuffer(PyObject* self, Py_buffer* view, int flags) {
    try {
        return Initialised(self).FillBuffer(self, view, flags);
    } catch (py::error_already_set& failure) {
        failure.restore();
    } catch (const py::builtin_exception& failure) {
        failure.set_error();
    } catch (const std::exception& failure) {
        PyErr_SetString(PyExc_BufferError, failure.what());
    }
    view->obj = nullptr;
    return -1;
}

// QRCode(...): the arguments go through the package's checks first
// (tessera._settings.symbol_settings), so that a failure leaves no object
// half made where a traceback could reach it.
std::unique_ptr<TQRCode> NewCode(const py::args& args, const py::kwargs& kwargs) {
    const py::tuple settings = py::module_::import("tessera._settings").attr("symbol_settings")(*args, **kwargs);
    if (settings.size() != 14) throw py::type_error("QRCode takes 14 settings");
    const auto get = [&](size_t i) { return settings[i].cast<int32_t>(); };
    const TSymbolChoices choices{get(3),
                                 get(4),
                                 get(5),
                                 get(6),
                                 get(7),
                                 settings[8].cast<bool>(),
                                 settings[9].cast<bool>(),
                                 get(10),
                                 settings[11].cast<bool>(),
                                 get(12),
                                 AppendChoice(settings[13])};
    return std::make_unique<TQRCode>(settings[0], get(1), get(2), choices);
}

} // namespace

PYBIND11_MODULE(_tessera, m) {
    m.doc() = "QR code symbols (ISO/IEC 18004 Model 2) made by libtessera";
    m.attr("__version__") = TESSERA_VERSION;

    RegisterErrors(m);
    RegisterReader(m);

    py::enum_<TPictureKind>(m, "PictureKind")
        .value("PNG", TPictureKind::Png)
        .value("BMP", TPictureKind::Bmp)
        .value("SVG", TPictureKind::Svg)
        .value("EPS", TPictureKind::Eps);

    m.attr("MODE_NUMERIC") = TESSERA_MODE_NUMERIC;
    m.attr("MODE_ALPHANUMERIC") = TESSERA_MODE_ALPHANUMERIC;
    m.attr("MODE_BYTE") = TESSERA_MODE_BYTE;
    m.attr("MODE_KANJI") = TESSERA_MODE_KANJI;

    py::class_<TQRCode> code(m, "QRCode", py::buffer_protocol());
    code.def(py::init(&NewCode),
             "QRCode(data, encoding='auto', quiet_zone=None, micro=False, *, border=None, error=None, version=None, "
             "mask=None, optimize=False, boost_error=False, eci=False, gs1=False, fnc1_second=None): "
             "see help(tessera.QRCode)")
        .def_property_readonly("rows", &TChecked<&TQRCode::Rows>::Call,
                               "Rows of the grid, quiet zone included (0 without a symbol).")
        .def_property_readonly("columns", &TChecked<&TQRCode::Columns>::Call,
                               "Columns of the grid, quiet zone included.")
        .def_property_readonly("matrix", &TChecked<&TQRCode::Matrix>::Call,
                               "Rows of modules, True for dark, quiet zone included, row 0 at the top.")
        .def_property_readonly("version", &TChecked<&TQRCode::Version>::Call,
                               "1 to 40, or 1 to 4 for Micro QR M1 to M4; None when nothing was encoded "
                               "(an empty text in UTF-8).")
        .def_property_readonly("micro", &TChecked<&TQRCode::IsMicro>::Call, "True for a Micro QR symbol.")
        .def_property_readonly("data", &TChecked<&TQRCode::Data>::Call, "The data as given: str or bytes.")
        .def_property_readonly("encoding", &TChecked<&TQRCode::Encoding>::Call,
                               "The encoding's name ('iso-8859-1' for bytes).")
        .def_property_readonly("quiet_zone", &TChecked<&TQRCode::QuietZone>::Call,
                               "The light frame of the grid in modules.")
        .def_property_readonly("error", &TChecked<&TQRCode::Level>::Call,
                               "The level, 'L' to 'H' (after boost_error); None without a symbol.")
        .def_property_readonly("mask", &TChecked<&TQRCode::Mask>::Call, "The mask; None without a symbol.")
        .def_property_readonly("structured_append", &TChecked<&TQRCode::StructuredAppend>::Call,
                               "(position, total) from 0 of a structured-append symbol; None otherwise.")
        .def_property_readonly("_modes", &TChecked<&TQRCode::Modes>::Call)
        .def_property_readonly("_choices", &TChecked<&TQRCode::Choices>::Call)
        .def("__hash__", &TChecked<&TQRCode::Hash>::Call)
        .def("_picture", &TChecked<&TQRCode::Picture>::Call)
        .def("_save_file", &TChecked<&TQRCode::SaveFile>::Call)
        .def("__repr__", &TChecked<&TQRCode::Repr>::Call);
    m.def("_structured_append_count", &StructuredAppendCount, py::arg("data"), py::arg("encoding"),
          py::arg("quiet_zone"), py::arg("append"));
    // pybind11's own buffer slot would hand an uninitialised object to C++.
    PyBufferProcs* buffer = reinterpret_cast<PyTypeObject*>(code.ptr())->tp_as_buffer;
    buffer->bf_getbuffer = GetGridBuffer;
    buffer->bf_releasebuffer = nullptr;
}
