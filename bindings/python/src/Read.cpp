/*
 * Turns a picture file, an encoded picture in memory or an array of pixels into a Python list of
 * symbol tuples. Each entry point unpacks the options, then calls a tessera_decode_* function with
 * the GIL released, and holds the GIL again before Symbols builds Python objects from the C
 * result. A buffer's number of dimensions decides between encoded picture and pixels. A TResult
 * owns the C result until the list is complete.
 */
#include "Read.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Errors.h"
#include "tessera.h"

namespace py = pybind11;

namespace TesseraPython {

namespace {

// Gives the result back to the library even when building the Python objects throws; unique_ptr
// does not call it for a null pointer.
struct TFreeResult {
    void operator()(tessera_decode_result* result) const { tessera_decode_result_free(result); }
};
using TResult = std::unique_ptr<tessera_decode_result, TFreeResult>;

constexpr char kLevelNames[] = "LMQH";

const char* ModeName(int32_t mode) {
    switch (mode) {
    case TESSERA_MODE_NUMERIC: return "numeric";
    case TESSERA_MODE_ALPHANUMERIC: return "alphanumeric";
    case TESSERA_MODE_BYTE: return "byte";
    case TESSERA_MODE_KANJI: return "kanji";
    case TESSERA_MODE_ECI: return "eci";
    case TESSERA_MODE_STRUCTURED_APPEND: return "structured_append";
    case TESSERA_MODE_FNC1_FIRST: return "fnc1_first";
    case TESSERA_MODE_FNC1_SECOND: return "fnc1_second";
    default: return "unknown";
    }
}

py::bytes Bytes(const uint8_t* bytes, size_t length) { return {reinterpret_cast<const char*>(bytes), length}; }

// The application indicator in the form QRCode(fnc1_second=...) takes it:
// a letter, or two digits.
py::str ApplicationIndicator(int32_t value) {
    // 165 gives "A" (character 65), 37 gives "37" and 5 gives "05", the leading zero kept.
    if (value >= 100) return py::str(std::string(1, static_cast<char>(value - 100)));
    return py::str(std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)});
}

// (mode, count, eci, application_indicator, data, latin1_fallback), as
// tessera.DecodedSegment lists them.
py::tuple Segment(const tessera_decoded_segment& s) {
    const bool data =
        s.mode & (TESSERA_MODE_NUMERIC | TESSERA_MODE_ALPHANUMERIC | TESSERA_MODE_BYTE | TESSERA_MODE_KANJI);
    // A negative ECI on a data segment becomes None, while an ECI segment reports its number
    // unconditionally.
    const bool hasEci = s.mode == TESSERA_MODE_ECI || (data && s.eci >= 0);
    return py::make_tuple(ModeName(s.mode), s.count, hasEci ? py::object(py::int_(s.eci)) : py::object(py::none()),
                          s.mode == TESSERA_MODE_FNC1_SECOND ? py::object(ApplicationIndicator(s.application_indicator))
                                                             : py::object(py::none()),
                          Bytes(s.bytes, s.length), s.latin1_fallback != 0);
}

// (text, data, version, error, mask, corners, mirrored, light_on_dark,
// corrected, structured_append, segments), as tessera.DecodedSymbol lists them.
py::tuple Symbol(const tessera_decoded_symbol& s) {
    // Malformed UTF-8 becomes U+FFFD instead of raising, so null means some other failure, with
    // the Python error already set.
    PyObject* text = PyUnicode_DecodeUTF8(s.text, static_cast<Py_ssize_t>(s.text_length), "replace");
    if (!text) throw py::error_already_set();
    py::tuple corners(4);
    for (size_t i = 0; i < 4; ++i) corners[i] = py::make_tuple(s.corners[i].x, s.corners[i].y);
    const tessera_structured_append_header& a = s.structured_append;
    py::object append = a.present ? py::object(py::make_tuple(a.index, a.total, a.parity)) : py::object(py::none());
    py::tuple segments(static_cast<size_t>(s.segment_count));
    for (size_t i = 0; i < segments.size(); ++i) segments[i] = Segment(s.segments[i]);
    // The & 3 keeps the index on the four letters of kLevelNames, whose order must follow the
    // level values, 0 for L to 3 for H.
    return py::make_tuple(py::reinterpret_steal<py::str>(text), Bytes(s.bytes, s.bytes_length), s.version,
                          std::string(1, kLevelNames[s.level & 3]), s.mask, corners, s.mirrored != 0,
                          s.light_on_dark != 0, s.corrected_codewords, append, segments);
}

py::list Symbols(const tessera_decode_result& result) {
    py::list out;
    for (int32_t i = 0; i < result.count; ++i) out.append(Symbol(result.symbols[i]));
    return out;
}

tessera_decode_options OptionsOf(const py::tuple& options) {
    if (options.size() != 3) throw py::type_error("read takes 3 options");
    return {options[0].cast<bool>() ? 1 : 0, options[1].cast<bool>() ? 1 : 0, options[2].cast<int32_t>()};
}

// A view of any buffer, released with this object.
class TBufferView {
public:
    explicit TBufferView(const py::object& source) {
        // PyBUF_RECORDS_RO asks for shape, strides and format and accepts read-only buffers. On
        // failure the constructor throws, so the destructor does not run on a view that was never
        // filled.
        if (PyObject_GetBuffer(source.ptr(), &FView, PyBUF_RECORDS_RO) != 0) throw py::error_already_set();
    }
    ~TBufferView() { PyBuffer_Release(&FView); }
    // A copy would release the same Py_buffer twice.
    TBufferView(const TBufferView&) = delete;
    TBufferView& operator=(const TBufferView&) = delete;

    const Py_buffer& View() const { return FView; }
    bool Contiguous() const { return PyBuffer_IsContiguous(&FView, 'C') != 0; }
    // The bytes in C order (rows one after the other).
    std::vector<uint8_t> Copy() const {
        std::vector<uint8_t> bytes(static_cast<size_t>(FView.len));
        if (PyBuffer_ToContiguous(bytes.data(), &FView, FView.len, 'C') != 0) throw py::error_already_set();
        return bytes;
    }

private:
    Py_buffer FView{};
};

// Writes the shape as Python prints a tuple: (5,) or (480, 640, 3).
std::string ShapeText(const Py_buffer& view) {
    std::string text = "(";
    for (int i = 0; i < view.ndim; ++i) text += (i ? ", " : "") + std::to_string(view.shape[i]);
    return text + (view.ndim == 1 ? ",)" : ")");
}

// Unsigned bytes: "B", also with a byte-order or size character before it.
bool OfBytes(const Py_buffer& view) {
    // In the buffer protocol a missing format means unsigned bytes, so the item size decides
    // alone. Other one-byte items, such as "b" (signed) or "?" (bool), fail the test below.
    if (view.itemsize != 1 || !view.format) return view.itemsize == 1;
    const std::string format(view.format);
    return format == "B" ||
           (format.size() == 2 && format[1] == 'B' && std::string("@=<>!").find(format[0]) != std::string::npos);
}

py::list ReadEncoded(const TBufferView& buffer, const tessera_decode_options& options) {
    std::vector<uint8_t> copy;
    const void* data = buffer.View().buf;
    // The library takes one pointer and a length, so a stepped view such as data[::2] is packed
    // first. The vector is declared outside the branch because data points into it during
    // decoding.
    if (!buffer.Contiguous()) {
        copy = buffer.Copy();
        data = copy.data();
    }
    const auto length = static_cast<size_t>(buffer.View().len);
    tessera_decode_result* result = nullptr;
    {
        py::gil_scoped_release release;
        Check(tessera_decode_memory(data, length, &options, &result), TFailureKind::Decode);
    }
    const TResult owned(result);
    return Symbols(*owned);
}

// height x width grey (or height x width x 1), or height x width x 3 (RGB)
// or 4 (RGBA), of uint8: read in place when each row's pixels lie side by
// side, else copied.
py::list ReadPixels(const TBufferView& buffer, const tessera_decode_options& options) {
    const Py_buffer& view = buffer.View();
    // Zero stands for a wrong number of dimensions and fails the next check, so shape[0] and
    // shape[1] exist from there on.
    const Py_ssize_t channels = view.ndim == 2 ? 1 : view.ndim == 3 ? view.shape[2] : 0;
    if ((channels != 1 && channels != 3 && channels != 4) || !OfBytes(view))
        throw py::type_error("a picture's pixels must be uint8, height x width (grey) or height x width x 3 (RGB) "
                             "or 4 (RGBA), not " +
                             std::string(view.format ? view.format : "B") + " of shape " + ShapeText(view));
    const bool grey = channels == 1;
    const Py_ssize_t height = view.shape[0], width = view.shape[1];
    if (width == 0 || height == 0) throw py::value_error("no pixels in an array of shape " + ShapeText(view));
    // Both sizes are narrowed to int32_t in the call below.
    if (width > INT32_MAX || height > INT32_MAX)
        throw py::value_error("too many pixels for a picture: shape " + ShapeText(view));
    const int32_t format = grey ? TESSERA_PIXELS_GREY : channels == 3 ? TESSERA_PIXELS_RGB : TESSERA_PIXELS_RGBA;
    // Gaps between rows are fine, gaps within a row are not. A 100 pixel wide crop of a 640 pixel
    // wide RGB array has strides (1920, 3, 1) and is read in place with stride 1920; flipped
    // upside down its row stride is -1920, so it is copied and the stride becomes 300. Testing
    // grey first avoids reading strides[2] of a two-dimensional view.
    const bool rowsInPlace =
        view.strides[1] == channels && (grey || view.strides[2] == 1) && view.strides[0] >= width * channels;
    std::vector<uint8_t> copy;
    const void* pixels = view.buf;
    ptrdiff_t stride = view.strides[0];
    if (!rowsInPlace) {
        copy = buffer.Copy();
        pixels = copy.data();
        stride = width * channels;
    }
    tessera_decode_result* result = nullptr;
    {
        py::gil_scoped_release release;
        Check(tessera_decode_pixels(pixels, static_cast<int32_t>(width), static_cast<int32_t>(height), stride, format,
                                    &options, &result),
              TFailureKind::Decode);
    }
    const TResult owned(result);
    return Symbols(*owned);
}

py::list ReadBuffer(const py::object& source, const py::tuple& options) {
    const tessera_decode_options chosen = OptionsOf(options);
    const TBufferView buffer(source);
    // A flat buffer, whatever its item type, is taken as the bytes of an encoded picture. The view
    // lives until this function returns, which keeps the memory held while the GIL is released.
    if (buffer.View().ndim <= 1) return ReadEncoded(buffer, chosen);
    return ReadPixels(buffer, chosen);
}

py::list ReadFile(const std::string& path, const py::tuple& options) {
    const tessera_decode_options chosen = OptionsOf(options);
    // c_str() would end at the null byte, and a different, shorter path would be opened.
    if (path.find('\0') != std::string::npos) throw py::value_error("embedded null byte in the path");
    tessera_decode_result* result = nullptr;
    {
        py::gil_scoped_release release;
        Check(tessera_decode_file(path.c_str(), &chosen, &result), TFailureKind::Decode);
    }
    const TResult owned(result);
    return Symbols(*owned);
}

} // namespace

void RegisterReader(py::module_& m) {
    m.def("_read_file", &ReadFile, py::arg("path"), py::arg("options"));
    m.def("_read_buffer", &ReadBuffer, py::arg("source"), py::arg("options"));
}

} // namespace TesseraPython
