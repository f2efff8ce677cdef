// The C API's FNC1 calls: GS1 data parsed into the text and FNC1 in first
// position, a malformed element string refused with its message and nothing
// changed, the application indicator's values, and the options reaching the grid.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CApiTestSupport.h"
#include "tessera.h"

using CApiTest::Matrix;
using CApiTest::TGenerator;

namespace {

std::u16string Data(tessera_generator* g) {
    uint16_t* units = nullptr;
    size_t count = 0;
    EXPECT_EQ(tessera_get_data_utf16(g, &units, &count), TESSERA_OK);
    std::u16string out(reinterpret_cast<const char16_t*>(units), count);
    tessera_free(units);
    return out;
}

int32_t Fnc1(tessera_generator* g) {
    int32_t mode = -1;
    EXPECT_EQ(tessera_get_fnc1(g, &mode), TESSERA_OK);
    return mode;
}

int32_t SetGs1(tessera_generator* g, const char* bracketed) {
    return tessera_set_data_gs1(g, bracketed, std::strlen(bracketed));
}

} // namespace

TEST(CApiGs1, BracketedDataBecomesTheElementStringBehindFnc1) {
    TGenerator g, byHand;
    ASSERT_EQ(SetGs1(g, "(10)ABC(01)09521234543213"), TESSERA_OK) << tessera_error_description();
    EXPECT_EQ(Data(g), u"10ABC\x1D"
                       u"0109521234543213");
    EXPECT_EQ(Fnc1(g), TESSERA_FNC1_FIRST);
    // The same symbol as the element string set by hand with FNC1 in first position.
    const std::u16string element = u"10ABC\x1D"
                                   u"0109521234543213";
    ASSERT_EQ(tessera_set_data_utf16(byHand, reinterpret_cast<const uint16_t*>(element.data()), element.size()),
              TESSERA_OK);
    ASSERT_EQ(tessera_set_fnc1(byHand, TESSERA_FNC1_FIRST), TESSERA_OK);
    EXPECT_EQ(Matrix(g), Matrix(byHand));
    // FNC1 set back to none: a different symbol (the header and the '%' are gone).
    ASSERT_EQ(tessera_set_fnc1(byHand, TESSERA_FNC1_NONE), TESSERA_OK);
    EXPECT_NE(Matrix(g), Matrix(byHand));
    tessera_symbol_info info{};
    ASSERT_EQ(tessera_get_symbol_info(g, &info), TESSERA_OK);
    EXPECT_EQ(info.version, 1);
    EXPECT_EQ(info.modes, TESSERA_MODE_ALPHANUMERIC | TESSERA_MODE_NUMERIC);
}

TEST(CApiGs1, MalformedDataFailsAndChangesNothing) {
    TGenerator g;
    const std::u16string before = u"keep me";
    ASSERT_EQ(tessera_set_data_utf16(g, reinterpret_cast<const uint16_t*>(before.data()), before.size()), TESSERA_OK);
    for (const char* bad : {"(01)09521234543214", "(99)", "01", "(10)A B", ""}) {
        EXPECT_EQ(SetGs1(g, bad), TESSERA_E_INVALIDARG) << bad;
        EXPECT_EQ(std::string(tessera_error_description()).rfind("GS1 data", 0), 0u) << tessera_error_description();
        EXPECT_EQ(Data(g), before) << bad;
        EXPECT_EQ(Fnc1(g), TESSERA_FNC1_NONE) << bad;
    }
    ASSERT_EQ(SetGs1(g, "(01)09521234543214"), TESSERA_E_INVALIDARG);
    EXPECT_STREQ(tessera_error_description(), "GS1 data: AI (01) has the check digit 4, the digits before it give 3.");
    // The length bounds the data: what follows it is not read.
    EXPECT_EQ(tessera_set_data_gs1(g, "(20)12(10)", 6), TESSERA_OK) << tessera_error_description();
    EXPECT_EQ(Data(g), u"2012");
    EXPECT_EQ(tessera_set_data_gs1(g, nullptr, 3), TESSERA_E_POINTER);
    EXPECT_EQ(tessera_set_data_gs1(nullptr, "(20)12", 6), TESSERA_E_POINTER);
}

TEST(CApiGs1, ApplicationIndicatorTakesDigitsAndLetters) {
    TGenerator g;
    int32_t value = -1;
    ASSERT_EQ(tessera_get_application_indicator(g, &value), TESSERA_OK);
    EXPECT_EQ(value, 0);
    for (int32_t good : {0, 99, 'A' + 100, 'Z' + 100, 'a' + 100, 'z' + 100}) {
        ASSERT_EQ(tessera_set_application_indicator(g, good), TESSERA_OK) << good;
        ASSERT_EQ(tessera_get_application_indicator(g, &value), TESSERA_OK);
        EXPECT_EQ(value, good);
    }
    for (int32_t bad : {-1, 100, 164, 191, 196, 223, 256, INT32_MIN}) {
        EXPECT_EQ(tessera_set_application_indicator(g, bad), TESSERA_E_INVALIDARG) << bad;
        EXPECT_EQ(
            std::string(tessera_error_description()),
            "tessera_set_application_indicator: the value " + std::to_string(bad) +
                " is no application indicator (0 to 99, or a letter's ASCII code + 100: 165 to 190, 197 to 222).");
        ASSERT_EQ(tessera_get_application_indicator(g, &value), TESSERA_OK);
        EXPECT_EQ(value, 'z' + 100) << "the value before the failed call stays";
    }
    EXPECT_EQ(tessera_get_application_indicator(g, nullptr), TESSERA_E_POINTER);
    // The indicator is in the symbol: two indicators, two grids.
    const char* text = "HELLO";
    ASSERT_EQ(tessera_set_data_utf8(g, text, 5), TESSERA_OK);
    ASSERT_EQ(tessera_set_fnc1(g, TESSERA_FNC1_SECOND), TESSERA_OK);
    const std::vector<uint8_t> z = Matrix(g);
    ASSERT_EQ(tessera_set_application_indicator(g, 7), TESSERA_OK);
    EXPECT_NE(Matrix(g), z);
}
