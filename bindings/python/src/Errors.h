#pragma once
// The package's error classes (tessera.Error and its kinds) and the one way
// a libtessera result becomes one of them.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace TesseraPython {

// What an operation does: encode (its failures are EncodeError) or save
// (SaveError); a setting that libtessera refuses is a SettingError in both.
// Data is the text itself, which the caller wrote rather than chose: the
// library's refusal (malformed GS1 data) is an EncodeError. Decode reads a
// picture: one that cannot be read is a DecodeError.
enum class TFailureKind { Encode, Save, Data, Decode };

// A tessera error on its way to Python: the library's HRESULT and message.
struct TPythonError {
    PyObject* Type;
    int32_t HResult;
    std::string Message;
};

// Reads the calling thread's description at once: the GIL may be released.
// A refused argument is a SettingError whatever the operation was.
void Check(int32_t result, TFailureKind kind);

// Makes the classes, adds them to the module and translates TPythonError.
void RegisterErrors(pybind11::module_& m);

} // namespace TesseraPython
