#pragma once
// Readable names of types, for messages and exception texts: the one place
// that turns the compiler's type names into C++ spelling.

#include <string>
#include <typeinfo>

namespace Varno::Common {

// The type's name as written in C++ ("Varno::Common::EInvalidGraphic"):
// demangled under the Itanium C++ ABI (GCC and Clang, MinGW included), else
// the name the type carries, which other compilers already give readable.
// A name that cannot be demangled comes back as it is.
std::string DemangledTypeName(const std::type_info& type);

// The type of the value being handled (in a catch (...) too), demangled;
// empty outside a handler, or where the compiler's ABI does not tell.
std::string CaughtTypeName();

// The last component of a readable name: what follows the final "::" that
// is outside template arguments and parameter lists ("EInvalidGraphic",
// "TBox<std::string>").
std::string WithoutNamespaces(const std::string& name);

} // namespace Varno::Common
