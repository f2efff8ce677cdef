/*
 * Turns an exception and the exceptions nested in it into text. The walk starts at the given
 * object and moves inward through the links that Exception objects carry, writing one line per
 * step. Class names come from the object itself or from its demangled run-time type.
 */
#include "diagnostics/stack/ExceptionText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "foundation/core/Exception.h"

namespace Varno::Common::DebugTools {

namespace {

std::string Demangled(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates the name with malloc, hence std::free as the deleter. If demangling
    // fails, the mangled name is used.
    const std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                      std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

} // namespace

std::string ExceptionClassName(const std::exception& exception) {
    if (const auto* own = dynamic_cast<const Exception*>(&exception)) return own->ClassName();
    return Demangled(typeid(exception));
}

std::string GetExceptionText(const std::exception& exception) {
    std::string text;
    const std::exception* current = &exception;
    std::exception_ptr holder; // keeps the inner exception being described alive
    for (int counter = 0; current != nullptr; ++counter) {
        if (counter > 0) text.append("(").append(std::to_string(counter)).append(") Inner ");
        text += "Exception";
        // The comparison is exact, so classes derived from Exception do get their name.
        if (typeid(*current) != typeid(Exception)) text.append(" ").append(ExceptionClassName(*current));
        text += ": ";
        text += current->what();
        text += "\r\n";

        const auto* own = dynamic_cast<const Exception*>(current);
        std::exception_ptr inner = own != nullptr ? own->InnerException() : nullptr;
        current = nullptr;
        if (!inner) break;
        // An exception_ptr shows its object only to a handler.
        try {
            std::rethrow_exception(inner);
        } catch (const std::exception& next) {
            current = &next;
        } catch (...) {}
        // Replacing holder releases the previous exception, so this must come after current has
        // moved on to the next.
        holder = std::move(inner);
    }
    return text;
}

} // namespace Varno::Common::DebugTools
