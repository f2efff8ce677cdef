#include "foundation/core/Exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>
#include <utility>

#include "foundation/core/RuntimeHooks.h"

namespace Varno::Common {

namespace {

// The last component of a demangled name: what follows the final "::" that is
// outside template arguments and parameter lists.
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
            start = i + 2;
            ++i;
        }
    }
    return name.substr(start);
}

// Releases a stack record with the clean-up procedure of its capture.
struct TStackInfoRelease {
    Runtime::TCleanUpStackInfoProc CleanUp;
    void operator()(TStackInfo* info) const noexcept {
        if (CleanUp != nullptr && info != nullptr) CleanUp(info);
    }
};

} // namespace

Exception::Exception(std::string message, int32_t helpContext)
    : FMessage(std::move(message)), FHelpContext(helpContext), FInnerException(std::current_exception()) {}

Exception::Exception(std::string message, std::exception_ptr inner, int32_t helpContext)
    : FMessage(std::move(message)), FHelpContext(helpContext), FInnerException(std::move(inner)) {}

std::string Exception::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (demangled == nullptr) return WithoutNamespaces(mangled);
    std::string name;
    try {
        name = demangled;
    } catch (...) {
        std::free(demangled);
        throw;
    }
    std::free(demangled);
    return WithoutNamespaces(name);
}

std::string Exception::StackTrace() const {
    const Runtime::TGetStackInfoStringProc render = Runtime::GetStackInfoStringProc.load(std::memory_order_acquire);
    if (render == nullptr || !FStackInfo) return std::string();
    return render(FStackInfo.get());
}

void Exception::AttachStackInfo(TStackInfo* info) {
    if (info == nullptr) return;
    // On a failed allocation the deleter runs at once: the record is not lost.
    FStackInfo = std::shared_ptr<TStackInfo>(
        info, TStackInfoRelease{Runtime::CleanUpStackInfoProc.load(std::memory_order_acquire)});
}

std::string TExitDllException::ClassName() const { return "_TExitDllException"; }

} // namespace Varno::Common
