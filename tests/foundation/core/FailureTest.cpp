// The one description of a failure that the C API and the COM object both
// translate: its kind, code, text and help context for each exception.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "foundation/core/Exception.h"
#include "foundation/core/Failure.h"

using namespace Varno::Common;

namespace {

// Turns a value into an exception_ptr by really throwing it. The thrown type is the static type E,
// so pass the exact exception class and not a base reference, which would slice it. A non-class
// value such as 7 works too.
template <typename E>
std::exception_ptr Raised(E error) {
    try {
        throw error;
    } catch (...) {
        // The returned pointer keeps the exception object alive after the handler ends, so the
        // table can hold it.
        return std::current_exception();
    }
}

} // namespace

// The cases pin which details survive. An OLE code counts as a failed call only when negative, as
// 0x80030070 is once cast to int32_t; the success code 1 becomes fkUnexpected with code 0, but
// keeps its text. std::bad_alloc gets a fixed text, a thrown int a general one, and a null
// exception_ptr gives fkUnexpected with empty text.
TEST(Failure, EachExceptionHasItsKindTextAndHelpContext) {
    struct TCase {
        const char* Name;
        std::exception_ptr Failure;
        TFailureKind Kind;
        int32_t ErrorCode;
        std::string Message;
        int32_t HelpContext;
    } const cases[] = {
        {"a failed OLE call", Raised(EOleSysError("Medium full.", static_cast<int32_t>(0x80030070u))),
         TFailureKind::fkFailedCall, static_cast<int32_t>(0x80030070u), "Medium full.", 0},
        {"an OLE success code", Raised(EOleSysError("False.", 1)), TFailureKind::fkUnexpected, 0, "False.", 0},
        {"EOutOfMemory keeps its text", Raised(EOutOfMemory("Out of memory for a pane")), TFailureKind::fkOutOfMemory,
         0, "Out of memory for a pane", 0},
        {"std::bad_alloc", Raised(std::bad_alloc()), TFailureKind::fkOutOfMemory, 0, "Out of memory.", 0},
        {"a refused argument", Raised(EInvalidArgument("f: the path is empty.")), TFailureKind::fkInvalidArgument, 0,
         "f: the path is empty.", 0},
        {"a null pointer", Raised(ENullPointer("f: text is a null pointer.")), TFailureKind::fkNullPointer, 0,
         "f: text is a null pointer.", 0},
        // An argument error inside the component is a failure of the operation.
        {"EArgumentError", Raised(EArgumentError("Picture size 0 is out of range")), TFailureKind::fkUnexpected, 0,
         "Picture size 0 is out of range", 0},
        {"an exception with a help context", Raised(Exception("Broken.", 42)), TFailureKind::fkUnexpected, 0, "Broken.",
         42},
        {"a std::exception", Raised(std::runtime_error("plain")), TFailureKind::fkUnexpected, 0, "plain", 0},
        {"anything else", Raised(7), TFailureKind::fkUnexpected, 0, "Unexpected failure.", 0},
        {"no exception", nullptr, TFailureKind::fkUnexpected, 0, "", 0},
    };
    for (const TCase& c : cases) {
        // Names the failing case; the checks below are non-fatal, so one run reports every field
        // that differs.
        SCOPED_TRACE(c.Name);
        const TFailure described = DescribeFailure(c.Failure);
        EXPECT_EQ(described.Kind, c.Kind);
        EXPECT_EQ(described.ErrorCode, c.ErrorCode);
        EXPECT_EQ(described.Message, c.Message);
        EXPECT_EQ(described.HelpContext, c.HelpContext);
    }
}

// Covers the second entry point, which takes no argument and finds the exception itself.
TEST(Failure, TheExceptionInFlightIsDescribed) {
    TFailure described;
    try {
        throw ENullPointer("g: generator is a null pointer.");
    } catch (...) {
        // Has to run inside the handler, because the exception is current only until the handler
        // ends. The result is declared outside the try block so that it can be checked afterwards.
        described = DescribeCurrentException();
    }
    EXPECT_EQ(described.Kind, TFailureKind::fkNullPointer);
    EXPECT_EQ(described.Message, "g: generator is a null pointer.");
}
