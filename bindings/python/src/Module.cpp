// tessera._tessera: the QR code symbol of libtessera as a Python object.
//
// A QRCode keeps its text (as UTF-16 units), encoding and quiet zone, and the
// module grid made when it was created; it never changes afterwards, so one
// object may be used from several threads at once. Every picture is made by a
// generator of its own, with the GIL released while libtessera works.

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "tessera.h"

namespace py = pybind11;

namespace {

// Ranges checked here, where a Python caller gets told which argument was wrong;
// libtessera itself would store these unchecked and use a quiet zone of 4.
constexpr int32_t kMaxQuietZone = 100;
constexpr int32_t kMaxSize = 26754; // a larger picture leaves the 32-bit pane size
constexpr int64_t kMaxColor = 0xFFFFFF;

struct TEncodingName {
    std::string_view Name;
    int32_t Value;
};
constexpr TEncodingName kEncodings[] = {
    {"auto", TESSERA_ENCODING_AUTO},
    {"numeric", TESSERA_ENCODING_NUMERIC},
    {"alphanumeric", TESSERA_ENCODING_ALPHANUMERIC},
    {"iso-8859-1", TESSERA_ENCODING_ISO_8859_1},
    {"utf-8", TESSERA_ENCODING_UTF8},
    {"utf-8-bom", TESSERA_ENCODING_UTF8_BOM},
};

// Set once by the module's initialization; they live as long as the module.
PyObject* GEncodeError = nullptr;
PyObject* GSaveError = nullptr;

enum class TPythonErrorKind { Encode, Save };

// A tessera.EncodeError or SaveError on its way to Python: the library's
// HRESULT and message, or a message of this binding's own checks (HRESULT 0).
struct TPythonError {
    TPythonErrorKind Kind;
    int32_t HResult;
    std::string Message;
};

[[noreturn]] void FailSetting(std::string message) {
    throw TPythonError{TPythonErrorKind::Encode, 0, std::move(message)};
}

// Reads the calling thread's description at once: the GIL may be released.
void Check(int32_t result, TPythonErrorKind kind) {
    if (result == TESSERA_OK) return;
    if (result == TESSERA_E_OUTOFMEMORY) throw std::bad_alloc();
    throw TPythonError{kind, result, tessera_error_description()};
}

void RaisePythonError(const TPythonError& pending) {
    PyObject* type = pending.Kind == TPythonErrorKind::Save ? GSaveError : GEncodeError;
    py::object error = py::reinterpret_borrow<py::object>(type)(pending.Message);
    error.attr("hresult") =
        pending.HResult == 0 ? py::object(py::none()) : py::object(py::int_(static_cast<uint32_t>(pending.HResult)));
    PyErr_SetObject(type, error.ptr());
}

struct TFreeCells {
    void operator()(uint8_t* cells) const { tessera_free(cells); }
};
struct TFreeGenerator {
    void operator()(tessera_generator* generator) const { tessera_generator_free(generator); }
};
using TGenerator = std::unique_ptr<tessera_generator, TFreeGenerator>;

// A Python str as the UTF-16 units that COM would hand over: astral characters
// as surrogate pairs, lone surrogates kept as they are.
std::u16string ToUtf16(const py::str& text) {
    PyObject* object = text.ptr();
    if (PyUnicode_READY(object) != 0) throw py::error_already_set();
    const Py_ssize_t length = PyUnicode_GetLength(object);
    const int kind = PyUnicode_KIND(object);
    const void* data = PyUnicode_DATA(object);
    std::u16string units;
    units.reserve(static_cast<size_t>(length));
    if (kind == PyUnicode_1BYTE_KIND) {
        const auto* chars = static_cast<const Py_UCS1*>(data);
        units.assign(chars, chars + length);
    } else if (kind == PyUnicode_2BYTE_KIND) {
        const auto* chars = static_cast<const Py_UCS2*>(data);
        units.assign(chars, chars + length);
    } else {
        const auto* chars = static_cast<const Py_UCS4*>(data);
        for (Py_ssize_t i = 0; i < length; ++i) {
            const Py_UCS4 c = chars[i];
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

int32_t EncodingValue(const py::handle& encoding) {
    if (py::isinstance<py::str>(encoding)) {
        const std::string name = encoding.cast<std::string>();
        for (const TEncodingName& entry : kEncodings)
            if (entry.Name == name) return entry.Value;
        FailSetting("unknown encoding '" + name +
                    "' (auto, numeric, alphanumeric, iso-8859-1, utf-8, utf-8-bom or 0 to 5)");
    }
    if (!py::isinstance<py::int_>(encoding) || py::isinstance<py::bool_>(encoding))
        throw py::type_error("encoding must be a name or an int");
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(encoding.ptr(), &overflow);
    if (overflow != 0 || value < 0 || value > 5)
        FailSetting("encoding " + py::str(encoding).cast<std::string>() + " is not 0 to 5");
    return static_cast<int32_t>(value);
}

// 0xRRGGBB as libtessera's 0x00BBGGRR.
int32_t LibraryColor(long long value, const char* name) {
    if (value < 0 || value > kMaxColor)
        FailSetting(std::string(name) + " must be 0x000000 to 0xFFFFFF (0xRRGGBB), not " + std::to_string(value));
    const auto rgb = static_cast<uint32_t>(value);
    return static_cast<int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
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

struct TPictureSettings {
    int32_t Size;
    int32_t Color;
    int32_t Background;
};

TPictureSettings CheckedPicture(long long size, long long color, long long background) {
    if (size < 1 || size > kMaxSize)
        FailSetting("size must be 1 to " + std::to_string(kMaxSize) + " pixels, not " + std::to_string(size));
    return {static_cast<int32_t>(size), LibraryColor(color, "color"), LibraryColor(background, "background")};
}

int32_t QuietZoneValue(const py::object& value) {
    if (!py::isinstance<py::int_>(value))
        throw py::type_error("quiet_zone must be an int or None, not " +
                             py::repr(value.get_type()).cast<std::string>());
    const long long zone = value.cast<long long>();
    if (zone < 0 || zone > kMaxQuietZone)
        FailSetting("quiet_zone must be 0 to " + std::to_string(kMaxQuietZone) + " modules, not " +
                    std::to_string(zone));
    return static_cast<int32_t>(zone);
}

// micro=False (QR), True (Micro QR or EncodeError), "auto" (Micro QR where it fits, else QR).
int32_t MicroValue(const py::object& value) {
    if (py::isinstance<py::bool_>(value)) return value.cast<bool>() ? TESSERA_MICRO_ON : TESSERA_MICRO_OFF;
    if (py::isinstance<py::str>(value) && value.cast<std::string>() == "auto") return TESSERA_MICRO_AUTO;
    FailSetting("micro must be True, False or 'auto', not " + py::repr(value).cast<std::string>());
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

// The settings of the choice on a generator (none for a symbol of its own).
void ApplyAppendChoice(tessera_generator* g, const TAppendChoice& choice) {
    if (choice.Count == TESSERA_STRUCTURED_APPEND_OFF) return;
    Check(tessera_set_error_correction(g, choice.Level), TPythonErrorKind::Encode);
    Check(tessera_set_fixed_version(g, choice.Version), TPythonErrorKind::Encode);
    Check(tessera_set_mask(g, choice.Mask), TPythonErrorKind::Encode);
    Check(tessera_set_structured_append_part(g, choice.Count, choice.Index), TPythonErrorKind::Encode);
}

class TQRCode {
public:
    // quietZone: None for the symbol's own (4, or 2 around a Micro QR symbol).
    TQRCode(py::str data, const py::object& encoding, const py::object& quietZone, const py::object& micro, bool gs1,
            const py::object& fnc1Second, const py::object& append = py::none())
        : FData(std::move(data)),
          FUnits(ToUtf16(FData)),
          FEncoding(EncodingValue(encoding)),
          FQuietZone(quietZone.is_none() ? 4 : QuietZoneValue(quietZone)),
          FQuietZoneGiven(!quietZone.is_none()),
          FMicro(MicroValue(micro)),
          FAppend(AppendChoice(append)) {
        SetFnc1(gs1, fnc1Second);
        py::gil_scoped_release release;
        const TGenerator generator = NewGenerator();
        uint8_t* cells = nullptr;
        Check(tessera_get_matrix(generator.get(), &FRows, &FColumns, &cells), TPythonErrorKind::Encode);
        FCells.reset(cells);
        FShape[0] = FRows;
        FShape[1] = FColumns;
        FStrides[0] = FColumns;
        if (FMicro != TESSERA_MICRO_OFF) {
            tessera_symbol_info info{};
            Check(tessera_get_symbol_info(generator.get(), &info), TPythonErrorKind::Encode);
            FIsMicro = info.micro != 0;
            if (FIsMicro && !FQuietZoneGiven) FQuietZone = (FRows - (9 + 2 * info.version)) / 2;
        }
    }

    int32_t Rows() const { return FRows; }
    int32_t Columns() const { return FColumns; }
    const py::str& Data() const { return FData; }
    int32_t QuietZone() const { return FQuietZone; }
    std::string_view Encoding() const { return kEncodings[FEncoding].Name; }
    // (position, total) of a structured-append symbol, from 0; None for a symbol of its own.
    py::object StructuredAppend() const {
        if (FAppend.Count == TESSERA_STRUCTURED_APPEND_OFF) return py::none();
        return py::make_tuple(FAppend.Index, FAppend.Count);
    }

    // 1 to 40 (1 to 4 for Micro QR M1 to M4); None when the text made no symbol (an empty text in UTF-8).
    py::object Version() const {
        if (FRows == 0) return py::none();
        if (FIsMicro) return py::int_((FColumns - 2 * FQuietZone - 9) / 2);
        return py::int_((FColumns - 2 * FQuietZone - 17) / 4);
    }
    bool IsMicro() const { return FIsMicro; }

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

    py::object Picture(TPictureKind kind, long long size, long long color, long long background) const {
        const TPictureSettings settings = CheckedPicture(size, color, background);
        TMemoryPicture out(kind == TPictureKind::Bmp ? BitmapFileSize(settings.Size) : 0);
        {
            py::gil_scoped_release release;
            const TGenerator generator = NewGenerator(settings);
            const tessera_stream stream{&out, &TMemoryPicture::Append, nullptr, nullptr};
            const int32_t result = WritersOf(kind).ToStream(generator.get(), &stream);
            if (result != TESSERA_OK && out.OutOfMemory()) throw std::bad_alloc();
            Check(result, TPythonErrorKind::Encode);
        }
        return out.Take();
    }

    void SaveFile(TPictureKind kind, const std::string& path, long long size, long long color,
                  long long background) const {
        const TPictureSettings settings = CheckedPicture(size, color, background);
        if (path.find('\0') != std::string::npos) throw py::value_error("embedded null byte in the path");
        py::gil_scoped_release release;
        const TGenerator generator = NewGenerator(settings);
        const int32_t result = WritersOf(kind).ToFile(generator.get(), path.c_str());
        Check(result, TPythonErrorKind::Save);
    }

    std::string Repr() const {
        constexpr Py_ssize_t kPreview = 24;
        const Py_ssize_t length = PyUnicode_GetLength(FData.ptr());
        py::str shown = length > kPreview ? py::str(FData[py::slice(0, kPreview, 1)]) : FData;
        std::string text = py::repr(shown).cast<std::string>();
        if (length > kPreview) text += "...";
        const std::string version =
            FRows == 0 ? "none" : (FIsMicro ? "M" : "") + py::str(Version()).cast<std::string>();
        return "<tessera.QRCode version " + version + ", " + std::to_string(FRows) + "x" + std::to_string(FColumns) +
               " modules, " + std::string(Encoding()) + ", " + text + ">";
    }

private:
    // Called without the GIL: touches only this object's C++ members.
    TGenerator NewGenerator(const TPictureSettings* picture = nullptr) const {
        TGenerator generator(tessera_generator_new());
        if (!generator) throw std::bad_alloc();
        tessera_generator* g = generator.get();
        Check(tessera_set_encoding(g, FEncoding), TPythonErrorKind::Encode);
        if (FQuietZoneGiven) Check(tessera_set_quiet_zone(g, FQuietZone), TPythonErrorKind::Encode);
        Check(tessera_set_micro(g, FMicro), TPythonErrorKind::Encode);
        Check(tessera_set_data_utf16(g, reinterpret_cast<const uint16_t*>(FUnits.data()), FUnits.size()),
              TPythonErrorKind::Encode);
        if (FGs1) Check(tessera_set_data_gs1(g, FGs1Text.data(), FGs1Text.size()), TPythonErrorKind::Encode);
        if (FFnc1Second >= 0) {
            Check(tessera_set_fnc1(g, TESSERA_FNC1_SECOND), TPythonErrorKind::Encode);
            Check(tessera_set_application_indicator(g, FFnc1Second), TPythonErrorKind::Encode);
        }
        ApplyAppendChoice(g, FAppend);
        if (picture) {
            Check(tessera_set_size(g, picture->Size), TPythonErrorKind::Encode);
            Check(tessera_set_color(g, picture->Color), TPythonErrorKind::Encode);
            Check(tessera_set_background_color(g, picture->Background), TPythonErrorKind::Encode);
        }
        return generator;
    }
    TGenerator NewGenerator(const TPictureSettings& picture) const { return NewGenerator(&picture); }

    // gs1: the data is GS1's bracketed form, read by the library; fnc1_second:
    // the application indicator, a letter (its code + 100) or two digits.
    void SetFnc1(bool gs1, const py::object& fnc1Second) {
        if (gs1 && !fnc1Second.is_none()) FailSetting("gs1 and fnc1_second exclude each other");
        if (gs1) {
            FGs1 = true;
            FGs1Text = FData.attr("encode")("utf-8", "surrogatepass").cast<std::string>();
        }
        if (fnc1Second.is_none()) return;
        const std::string indicator = py::isinstance<py::str>(fnc1Second) ? fnc1Second.cast<std::string>() : "";
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        if (indicator.size() == 1 && letter(indicator[0]))
            FFnc1Second = indicator[0] + 100;
        else if (indicator.size() == 2 && digit(indicator[0]) && digit(indicator[1]))
            FFnc1Second = 10 * (indicator[0] - '0') + (indicator[1] - '0');
        else
            FailSetting("fnc1_second must be a letter a-z or A-Z or two digits 00-99, not " +
                        py::repr(fnc1Second).cast<std::string>());
    }

    py::str FData;
    std::u16string FUnits;
    int32_t FEncoding;
    int32_t FQuietZone;
    bool FQuietZoneGiven;
    int32_t FMicro;
    bool FIsMicro = false;
    bool FGs1 = false;
    std::string FGs1Text;     // the data in UTF-8 for tessera_set_data_gs1
    int32_t FFnc1Second = -1; // the application indicator, -1 without FNC1 in second position
    TAppendChoice FAppend;
    int32_t FRows = 0;
    int32_t FColumns = 0;
    std::unique_ptr<uint8_t, TFreeCells> FCells;
    py::object FMatrix;
    Py_ssize_t FShape[2] = {0, 0}; // what buffer views point at while they live
    Py_ssize_t FStrides[2] = {0, 1};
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
int32_t StructuredAppendCount(const py::str& data, const py::object& encoding, long long quietZone,
                              const py::tuple& append) {
    const TAppendChoice choice = AppendChoice(append);
    const std::u16string units = ToUtf16(data);
    const int32_t value = EncodingValue(encoding);
    py::gil_scoped_release release;
    const TGenerator generator(tessera_generator_new());
    if (!generator) throw std::bad_alloc();
    tessera_generator* g = generator.get();
    Check(tessera_set_encoding(g, value), TPythonErrorKind::Encode);
    Check(tessera_set_quiet_zone(g, static_cast<int32_t>(quietZone)), TPythonErrorKind::Encode);
    Check(tessera_set_data_utf16(g, reinterpret_cast<const uint16_t*>(units.data()), units.size()),
          TPythonErrorKind::Encode);
    ApplyAppendChoice(g, {choice.Count, 0, choice.Level, choice.Version, choice.Mask});
    tessera_symbol_list* list = nullptr;
    Check(tessera_get_structured_append(g, choice.Count, &list), TPythonErrorKind::Encode);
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

PyObject* NewError(const char* name, const char* doc, const py::tuple& bases) {
    py::dict attributes;
    attributes["hresult"] = py::none(); // the library's HRESULT, when it was the one that failed
    PyObject* type = PyErr_NewExceptionWithDoc(name, doc, bases.ptr(), attributes.ptr());
    if (!type) throw py::error_already_set();
    return type;
}

} // namespace

PYBIND11_MODULE(_tessera, m) {
    m.doc() = "QR code symbols (ISO/IEC 18004 Model 2, level L) made by libtessera";
    m.attr("__version__") = TESSERA_VERSION;

    const py::module_ builtins = py::module_::import("builtins");
    PyObject* error = NewError("tessera.Error", "A failure of libtessera; str() is its message.",
                               py::make_tuple(builtins.attr("Exception")));
    GEncodeError = NewError("tessera.EncodeError", "A text that fits no symbol, or a setting out of range.",
                            py::make_tuple(py::handle(error), builtins.attr("ValueError")));
    GSaveError = NewError("tessera.SaveError", "A picture file that could not be written.",
                          py::make_tuple(py::handle(error), builtins.attr("OSError")));
    m.add_object("Error", py::handle(error));
    m.add_object("EncodeError", py::handle(GEncodeError));
    m.add_object("SaveError", py::handle(GSaveError));
    py::register_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const TPythonError& pending) {
            RaisePythonError(pending);
        }
    });

    py::enum_<TPictureKind>(m, "PictureKind")
        .value("PNG", TPictureKind::Png)
        .value("BMP", TPictureKind::Bmp)
        .value("SVG", TPictureKind::Svg)
        .value("EPS", TPictureKind::Eps);

    py::class_<TQRCode> code(m, "QRCode", py::buffer_protocol());
    code.def(py::init<py::str, const py::object&, const py::object&, const py::object&, bool, const py::object&,
                      const py::object&>(),
             py::arg("data"), py::arg("encoding") = "auto", py::arg("quiet_zone") = py::none(),
             py::arg("micro") = false, py::kw_only(), py::arg("gs1") = false, py::arg("fnc1_second") = py::none(),
             py::arg("_append") = py::none())
        .def_property_readonly("micro", &TChecked<&TQRCode::IsMicro>::Call)
        .def_property_readonly("rows", &TChecked<&TQRCode::Rows>::Call)
        .def_property_readonly("columns", &TChecked<&TQRCode::Columns>::Call)
        .def_property_readonly("matrix", &TChecked<&TQRCode::Matrix>::Call)
        .def_property_readonly("version", &TChecked<&TQRCode::Version>::Call)
        .def_property_readonly("data", &TChecked<&TQRCode::Data>::Call)
        .def_property_readonly("encoding", &TChecked<&TQRCode::Encoding>::Call)
        .def_property_readonly("quiet_zone", &TChecked<&TQRCode::QuietZone>::Call)
        .def_property_readonly("structured_append", &TChecked<&TQRCode::StructuredAppend>::Call);
    m.def("_structured_append_count", &StructuredAppendCount, py::arg("data"), py::arg("encoding"),
          py::arg("quiet_zone"), py::arg("append"));
    for (const auto& [name, kind] : {std::pair{"png", TPictureKind::Png}, std::pair{"bmp", TPictureKind::Bmp},
                                     std::pair{"svg", TPictureKind::Svg}, std::pair{"eps", TPictureKind::Eps}}) {
        const bool text = kind == TPictureKind::Svg || kind == TPictureKind::Eps;
        code.def(
            name,
            [kind, text](py::handle self, long long size, long long color, long long background) {
                py::object picture = Initialised(self).Picture(kind, size, color, background);
                return text ? picture.attr("decode")("ascii") : picture;
            },
            py::arg("size") = 200, py::arg("color") = 0x000000, py::arg("background") = 0xFFFFFF);
    }
    code.def("_picture", &TChecked<&TQRCode::Picture>::Call)
        .def("_save_file", &TChecked<&TQRCode::SaveFile>::Call)
        .def("__repr__", &TChecked<&TQRCode::Repr>::Call);
    // pybind11's own buffer slot would hand an uninitialised object to C++.
    PyBufferProcs* buffer = reinterpret_cast<PyTypeObject*>(code.ptr())->tp_as_buffer;
    buffer->bf_getbuffer = GetGridBuffer;
    buffer->bf_releasebuffer = nullptr;
}
