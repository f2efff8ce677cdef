/*
 * Renders an exception and those nested in it as text, walking from the outermost inwards.
 * GetExceptionText asks ExceptionClassName for a name only when the dynamic type differs from
 * Exception itself.
 */
#include "diagnostics/stack/ExceptionText.h"

#include <typeinfo>

#include "foundation/core/Exception.h"
#include "foundation/core/TypeName.h"

namespace Varno::Common::DebugTools {

std::string ExceptionClassName(const std::exception& exception) {
    if (const auto* own = dynamic_cast<const Exception*>(&exception)) return own->ClassName();
    return DemangledTypeName(typeid(exception));
}

std::string GetExceptionText(const std::exception& exception) {
    std::string text;
    const std::exception* current = &exception;
    std::exception_ptr holder; // keeps the inner exception being described alive
    for (int counter = 0; current != nullptr; ++counter) {
        if (counter > 0) text.append("(").append(std::to_string(counter)).append(") Inner ");
        text += "Exception";
        if (typeid(*current) != typeid(Exception)) text.append(" ").append(ExceptionClassName(*current));
        text += ": ";
        text += current->what();
        text += "\r\n";

        const auto* own = dynamic_cast<const Exception*>(current);
        std::exception_ptr inner = own != nullptr ? own->InnerException() : nullptr;
        // Stays null when the inner object is no std::exception, so the loop then ends without a
        // line for it.
        current = nullptr;
        if (!inner) break;
        // An exception_ptr shows its object only to a handler.
        try {
            std::rethrow_exception(inner);
        } catch (const std::exception& next) {
            current = &next;
        } catch (...) {}
        // Replacing holder drops its hold on the previous exception, whose text and inner pointer
        // have been taken by now.
        holder = std::move(inner);
    }
    return text;
}

} // namespace Varno::Common::DebugTools
