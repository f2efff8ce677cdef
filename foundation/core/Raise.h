#pragma once
// The one way the library raises an exception object. Raise captures the
// stack record into the exception (when a capture procedure is installed),
// tells the raise procedure (cDelphiException, 0, 2, {raise address, the
// object}) and then throws. With no hooks installed it only throws.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "foundation/core/Exception.h"

namespace Varno::Common {

namespace Detail {
// The part of a raise before the throw; address is the return address of
// the call to Raise, inside the raising function.
void PrepareRaise(Exception& exception, uint64_t address) noexcept;
} // namespace Detail

// Not inlined, so that its return address lies in the function that raises.
template <class E>
[[noreturn, gnu::noinline]] void Raise(E&& exception) {
    static_assert(std::is_base_of_v<Exception, std::remove_cvref_t<E>>, "Raise takes an Exception");
    static_assert(!std::is_const_v<std::remove_reference_t<E>>, "Raise records its stack into the exception");
    Detail::PrepareRaise(exception, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0))));
    throw std::forward<E>(exception);
}

} // namespace Varno::Common
