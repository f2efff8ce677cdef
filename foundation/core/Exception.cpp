#include "foundation/core/Exception.h"

#include <utility>

namespace Varno::Common {

Exception::Exception(std::string message, int32_t helpContext)
    : FMessage(std::move(message)), FHelpContext(helpContext), FInnerException(std::current_exception()) {}

Exception::Exception(std::string message, std::exception_ptr inner, int32_t helpContext)
    : FMessage(std::move(message)), FHelpContext(helpContext), FInnerException(std::move(inner)) {}

} // namespace Varno::Common
