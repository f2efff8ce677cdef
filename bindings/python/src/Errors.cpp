/*
 * Turns result codes of the library's C API into Python exceptions. Check throws a C++ value
 * holding the chosen exception type, the code and the message; a translator registered with
 * pybind11 later makes the Python exception from it. RegisterErrors has to run before a failure is
 * checked, because the exception types are null until then.
 */
#include "Errors.h"

#include <exception>
#include <new>

#include "tessera.h"

namespace py = pybind11;

namespace TesseraPython {

namespace {

// Set once by the module's initialization; they live as long as the module.
PyObject* GEncodeError = nullptr;
PyObject* GSaveError = nullptr;
PyObject* GSettingError = nullptr;
PyObject* GDecodeError = nullptr;

// An invalid argument outranks the kind of call: while saving it gives GSettingError, not
// GSaveError. Only for Data does it fall through to GEncodeError.
PyObject* TypeFor(int32_t result, TFailureKind kind) {
    if (result == TESSERA_E_INVALIDARG && kind != TFailureKind::Data) return GSettingError;
    switch (kind) {
    case TFailureKind::Save: return GSaveError;
    case TFailureKind::Decode: return GDecodeError;
    default: return GEncodeError;
    }
}

void RaisePythonError(const TPythonError& pending) {
    py::object error = py::reinterpret_borrow<py::object>(pending.Type)(pending.Message);
    // Set on the instance, hiding the class's None. The cast keeps the code non-negative in
    // Python: -1 reads as 4294967295.
    error.attr("hresult") = py::int_(static_cast<uint32_t>(pending.HResult));
    PyErr_SetObject(pending.Type, error.ptr());
}

PyObject* NewError(const char* name, const char* doc, const py::tuple& bases) {
    py::dict attributes;
    attributes["hresult"] = py::none(); // the library's HRESULT, when it was the one that failed
    PyObject* type = PyErr_NewExceptionWithDoc(name, doc, bases.ptr(), attributes.ptr());
    // Python has already set its own error here, and this exception carries it on.
    if (!type) throw py::error_already_set();
    return type;
}

} // namespace

void Check(int32_t result, TFailureKind kind) {
    if (result == TESSERA_OK) return;
    // pybind11 turns bad_alloc into MemoryError, so running out of memory is not a tessera.Error.
    if (result == TESSERA_E_OUTOFMEMORY) throw std::bad_alloc();
    throw TPythonError{TypeFor(result, kind), result, tessera_error_description()};
}

void RegisterErrors(py::module_& m) {
    const py::module_ builtins = py::module_::import("builtins");
    PyObject* error = NewError("tessera.Error", "A failure of libtessera; str() is its message.",
                               py::make_tuple(builtins.attr("Exception")));
    // The second base lets a plain "except ValueError" catch it too.
    GEncodeError = NewError("tessera.EncodeError",
                            "Data that fits no symbol of the settings given (too long, or not the fixed version).",
                            py::make_tuple(py::handle(error), builtins.attr("ValueError")));
    GSettingError =
        NewError("tessera.SettingError", "A setting out of its range or of a form it does not take; str() names it.",
                 py::make_tuple(py::handle(error), builtins.attr("ValueError")));
    GSaveError = NewError("tessera.SaveError", "A picture file that could not be written.",
                          py::make_tuple(py::handle(error), builtins.attr("OSError")));
    GDecodeError = NewError(
        "tessera.DecodeError",
        "A picture that could not be read: a file that cannot be opened, or bytes of no picture format it reads.",
        py::make_tuple(py::handle(error), builtins.attr("OSError")));
    m.add_object("Error", py::handle(error));
    // add_object takes a reference of its own, so the global keeps the one from NewError.
    m.add_object("EncodeError", py::handle(GEncodeError));
    m.add_object("SettingError", py::handle(GSettingError));
    m.add_object("SaveError", py::handle(GSaveError));
    m.add_object("DecodeError", py::handle(GDecodeError));
    // Any other exception leaves this handler again, and pybind11 offers it to the next
    // translator.
    py::register_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const TPythonError& pending) {
            RaisePythonError(pending);
        }
    });
}

} // namespace TesseraPython
