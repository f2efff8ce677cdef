/*
 * Builds exceptions and looks after the stack record they may carry. A raise hands the record to
 * AttachStackInfo, which puts it under shared ownership; StackTrace later renders it through a
 * run-time hook.
 */
#include "foundation/core/Exception.h"

#include <typeinfo>
#include <utility>

#include "foundation/core/RuntimeHooks.h"
#include "foundation/core/TypeName.h"

namespace Varno::Common {

namespace {

// Releases a stack record with the clean-up procedure of its capture.
struct TStackInfoRelease {
    Runtime::TCleanUpStackInfoProc CleanUp;
    void operator()(TStackInfo* info) const noexcept {
        if (CleanUp != nullptr && info != nullptr) CleanUp(info);
    }
};

} // namespace

// current_exception() is null outside a handler, so only an exception built while another is being
// handled gets an inner one here.
Exception::Exception(std::string message, int32_t helpContext)
    : FMessage(std::move(message)), FHelpContext(helpContext), FInnerException(std::current_exception()) {}

Exception::Exception(std::string message, std::exception_ptr inner, int32_t helpContext)
    : FMessage(std::move(message)), FHelpContext(helpContext), FInnerException(std::move(inner)) {}

// typeid(*this) yields the dynamic type, so derived classes report their own name without an
// override.
std::string Exception::ClassName() const { return WithoutNamespaces(DemangledTypeName(typeid(*this))); }

std::string Exception::StackTrace() const {
    // Loaded once, so the null test and the call use the same procedure even if the hook changes
    // in between.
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
