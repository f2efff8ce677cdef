/*
 * Turns run-time type information into readable names and cuts them down to their last component.
 * Where the Itanium ABI is absent, the raw name or an empty string is returned instead.
 */
#include "foundation/core/TypeName.h"

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#define TESSERA_ITANIUM_DEMANGLE 1
#endif

namespace Varno::Common {

std::string DemangledTypeName(const std::type_info& type) {
#if defined(TESSERA_ITANIUM_DEMANGLE)
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, so it must go back through std::free, not delete.
    const std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                      std::free);
    if (status == 0 && name) return std::string(name.get());
#endif
    return std::string(type.name());
}

std::string CaughtTypeName() {
#if defined(TESSERA_ITANIUM_DEMANGLE)
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type != nullptr) return DemangledTypeName(*type);
#endif
    return std::string();
}

std::string WithoutNamespaces(const std::string& name) {
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '<' || c == '(')
            ++depth;
        else if (c == '>' || c == ')')
            --depth;
        else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            // In "A::TBox<B::C>" the first "::" sets start to 3; the second lies at depth 1 and is
            // skipped, giving "TBox<B::C>".
            start = i + 2;
            ++i;
        }
    }
    return name.substr(start);
}

} // namespace Varno::Common
