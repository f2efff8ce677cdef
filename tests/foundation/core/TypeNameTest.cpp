#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <utility>

#include "foundation/core/Exception.h"
#include "foundation/core/TypeName.h"

using Varno::Common::CaughtTypeName;
using Varno::Common::DemangledTypeName;
using Varno::Common::WithoutNamespaces;

namespace Outer::Inner {
struct TLeaf {};
template <typename T>
struct TBox {
    struct TNested {};
};
class EFault : public Varno::Common::Exception {
public:
    using Exception::Exception;
};
} // namespace Outer::Inner

TEST(TypeName, DemangledNamesAreSpelledAsInCpp) {
    struct TCase {
        const std::type_info& Type;
        const char* Expected;
    };
    const TCase cases[] = {
        {typeid(int), "int"},
        {typeid(Outer::Inner::TLeaf), "Outer::Inner::TLeaf"},
        {typeid(Outer::Inner::TBox<std::pair<int, Outer::Inner::TLeaf>>),
         "Outer::Inner::TBox<std::pair<int, Outer::Inner::TLeaf> >"},
        {typeid(Outer::Inner::TBox<int>::TNested), "Outer::Inner::TBox<int>::TNested"},
        {typeid(void (*)(Outer::Inner::TLeaf)), "void (*)(Outer::Inner::TLeaf)"},
    };
    for (const TCase& c : cases) EXPECT_EQ(DemangledTypeName(c.Type), c.Expected) << c.Type.name();
}

TEST(TypeName, WithoutNamespacesKeepsTheLastComponentWithItsArguments) {
    struct TCase {
        const char* Name;
        const char* Expected;
    };
    const TCase cases[] = {
        {"", ""},
        {"EFault", "EFault"},
        {"Varno::Common::EFault", "EFault"},
        {"Outer::TBox<std::pair<int, Outer::TLeaf> >", "TBox<std::pair<int, Outer::TLeaf> >"},
        {"Outer::TBox<a::B>::TNested", "TNested"},
        {"void (*)(Outer::TLeaf)", "void (*)(Outer::TLeaf)"},
        {"std::ios_base::failure[abi:cxx11]", "failure[abi:cxx11]"},
    };
    for (const TCase& c : cases) EXPECT_EQ(WithoutNamespaces(c.Name), c.Expected) << c.Name;
}

TEST(TypeName, AnExceptionNamesItsMostDerivedClass) {
    const Outer::Inner::EFault fault("broken");
    const Varno::Common::Exception& base = fault;
    EXPECT_EQ(base.ClassName(), "EFault");
    EXPECT_EQ(Varno::Common::Exception("plain").ClassName(), "Exception");
}

TEST(TypeName, CaughtTypeNameNamesWhatAHandlerHolds) {
    EXPECT_EQ(CaughtTypeName(), "");
    try {
        throw Outer::Inner::TBox<int>::TNested{};
    } catch (...) {
        EXPECT_EQ(CaughtTypeName(), "Outer::Inner::TBox<int>::TNested");
    }
    try {
        throw 7L;
    } catch (...) {
        EXPECT_EQ(CaughtTypeName(), "long");
    }
    EXPECT_EQ(CaughtTypeName(), "");
}
