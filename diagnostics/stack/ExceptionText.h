#pragma once
// Varno.Common.DebugTools: an exception and its chain of inner exceptions as
// text, for the process report and the exception messages.

#include <exception>
#include <string>

namespace Varno::Common::DebugTools {

// One line per exception of the chain, each followed by CRLF:
// "Exception: <message>" for the base class itself, "Exception <class>:
// <message>" for any other class; the inner ones (Exception::InnerException,
// followed while it holds a std::exception) prefixed "(<n>) Inner ".
std::string GetExceptionText(const std::exception& exception);

// Exception::ClassName() for the system's exceptions, else the demangled
// name of the dynamic type ("std::runtime_error").
std::string ExceptionClassName(const std::exception& exception);

} // namespace Varno::Common::DebugTools
