#pragma once
// "This call raises that exception with this message": one check for every
// test, reporting what was raised instead (type and message) when it fails.
//
//     EXPECT_TRUE(TesseraTest::Throws<EReadError>([&] { stream.Read(&c, 1); }, "Cannot read ..."));
//     ASSERT_TRUE(TesseraTest::Throws<EOutOfMemory>([&] { s.Insert(-1); },
//                                                  [&](const EOutOfMemory& e) { EXPECT_EQ(e.Size(), 16); }));

#include <gtest/gtest.h>

#include <concepts>
#include <exception>
#include <string>
#include <typeinfo>

namespace TesseraTest {

// The readable name of a type as the compiler spells it.
std::string TypeName(const std::type_info& type);

// Whether call raises an E (or a class derived from it); check then runs on
// the exception caught. Anything else raised, or nothing, is the failure.
template <class E, class Call, class Check>
::testing::AssertionResult Throws(Call&& call, Check&& check) requires std::invocable<Check, const E&> {
    try {
        // Nested, so that E may be std::exception itself.
        try {
            call();
        } catch (const E& e) {
            check(e);
            return ::testing::AssertionSuccess();
        }
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure()
               << "raised " << TypeName(typeid(e)) << " \"" << e.what() << "\", not " << TypeName(typeid(E));
    } catch (...) {
        return ::testing::AssertionFailure()
               << "raised something that is no std::exception, not " << TypeName(typeid(E));
    }
    return ::testing::AssertionFailure() << "raised nothing, not " << TypeName(typeid(E));
}

// Whether call raises an E whose what() is message exactly.
template <class E, class Call>
::testing::AssertionResult Throws(Call&& call, const std::string& message) {
    std::string said, type;
    ::testing::AssertionResult raised = Throws<E>(std::forward<Call>(call), [&](const E& e) {
        said = e.what();
        type = TypeName(typeid(e));
    });
    if (!raised) return raised << "; expected \"" << message << "\"";
    if (said != message)
        return ::testing::AssertionFailure() << "raised " << type << " \"" << said << "\", not \"" << message << "\"";
    return raised;
}

// Whether call raises an E, whatever its message.
template <class E, class Call>
::testing::AssertionResult Throws(Call&& call) {
    return Throws<E>(std::forward<Call>(call), [](const E&) {});
}

} // namespace TesseraTest
