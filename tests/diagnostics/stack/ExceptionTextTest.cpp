// Exception texts: the class suffix, the message and the chain of inner exceptions.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "diagnostics/stack/ExceptionText.h"
#include "foundation/core/Exception.h"

using namespace Varno::Common;
using namespace Varno::Common::DebugTools;

namespace StackTests {
// The expected texts below print this class as EAbort, without its StackTests qualifier, whereas
// the std classes keep theirs.
class EAbort : public Exception {
public:
    using Exception::Exception;
};
} // namespace StackTests

namespace {

// outer, raised while inner is being handled, so that inner becomes its inner exception.
template <class Outer, class Inner>
std::string TextOfChain(const std::string& outer, const std::string& inner) {
    // Outer must be constructed inside the handler: only there is Inner the exception being
    // handled. Outer itself is not thrown, so constructing it is enough to link the two.
    try {
        throw Inner(inner);
    } catch (...) {
        return GetExceptionText(Outer(outer));
    }
}

} // namespace

TEST(ExceptionText, BaseClassWithAnInnerAbort) {
    EXPECT_EQ((TextOfChain<Exception, StackTests::EAbort>("a", "b")),
              "Exception: a\r\n(1) Inner Exception EAbort: b\r\n");
}

TEST(ExceptionText, SingleExceptionsOfEachKind) {
    EXPECT_EQ(GetExceptionText(Exception("plain")), "Exception: plain\r\n");
    // The second argument, 2, does not show up in the text.
    EXPECT_EQ(GetExceptionText(EOSError("no file", 2)), "Exception EOSError: no file\r\n");
    // An empty message still leaves the colon and the blank before the line break.
    EXPECT_EQ(GetExceptionText(TExitDllException()), "Exception _TExitDllException: \r\n");
    EXPECT_EQ(GetExceptionText(std::runtime_error("outside")), "Exception std::runtime_error: outside\r\n");
}

TEST(ExceptionText, ChainOfThreeCountsUpAndStopsAtAForeignInner) {
    std::string text;
    try {
        throw std::out_of_range("index");
    } catch (...) {
        try {
            // Constructed while out_of_range is being handled, so it already carries that as its
            // inner exception. EAbort, constructed one handler deeper, then takes this one, which
            // gives the numbering (1) and (2).
            throw EArgumentError("middle");
        } catch (...) {
            text = GetExceptionText(StackTests::EAbort("top"));
        }
    }
    EXPECT_EQ(text, "Exception EAbort: top\r\n(1) Inner Exception EArgumentError: middle\r\n"
                    "(2) Inner Exception std::out_of_range: index\r\n");

    // An inner exception that is no std::exception ends the chain.
    try {
        throw 42;
    } catch (...) {
        // The int is the exception being handled here, yet no "(1)" line may appear for it.
        text = GetExceptionText(Exception("over an int"));
    }
    EXPECT_EQ(text, "Exception: over an int\r\n");
}

TEST(ExceptionText, ClassNames) {
    EXPECT_EQ(ExceptionClassName(Exception("x")), "Exception");
    EXPECT_EQ(ExceptionClassName(StackTests::EAbort("x")), "EAbort");
    EXPECT_EQ(ExceptionClassName(std::logic_error("x")), "std::logic_error");
}
