#pragma once
// The load of libtessera.so: the start-up table runs from the library's
// constructor and its shutdowns from its destructor.

#include <string>

namespace Tessera::CApi {

// Empty when the start-up table ran; otherwise the failure that ended it.
// A shared library cannot refuse its load, so tessera_generator_new refuses
// with this text instead.
const std::string& StartupFailure() noexcept;

} // namespace Tessera::CApi
