// The automation object bound early: defaults and property round trips through
// each vtable slot, the interfaces it answers, and GetMatrix against the
// portable generator linked into this test.

#include "ComTestSupport.h"

#include <gtest/gtest.h>
#include <ocidl.h>
#include <oleauto.h>

#include <string>

#include "generator/QCodeGenerator.h"

namespace {

// Drives the object through its vtable and compares what comes back with fixed values or with a
// TQCodeGenerator given the same settings. Each test creates its own object and releases it, so no
// settings pass from one to the next. Two of the tests are table driven: one asks for a list of
// interfaces, the other builds a matrix per row and compares it with the portable grid element by
// element. Out variables mostly start with values the checks would reject, so a getter that writes
// nothing is noticed.
TEST(ComObject, DefaultsAfterCoCreateInstance) {
    IQRCodeCreator* creator = CreateCreator();
    ASSERT_NE(creator, nullptr) << "CoCreateInstance(CLSID_QRCodeCreator, IID_IQRCodeCreator)";
    LONG color = -1, background = -1, size = -1, quietZone = -1;
    TQREncoding encoding = qrUTF8BOM;
    BSTR data = SysAllocString(L"x");
    creator->get_Color(&color);
    creator->get_BackgroundColor(&background);
    creator->get_Size(&size);
    creator->get_QuietZone(&quietZone);
    creator->get_Encoding(&encoding);
    creator->get_Data(&data);
    EXPECT_EQ(color, 0);
    EXPECT_EQ(background, 0x00FFFFFF);
    EXPECT_EQ(size, 200);
    EXPECT_EQ(quietZone, 4);
    EXPECT_EQ(encoding, qrAuto);
    EXPECT_EQ(data, nullptr) << "Data starts as the null BSTR";
    creator->Release();
}

// Distinct values through every put slot, read through every get slot: a slot
// out of order shows as a value in the wrong property.
TEST(ComObject, PropertyRoundTripsStoreValuesUnchecked) {
    // No setter may reject or adjust a value, not even a negative quiet zone or encoding 260. Such
    // values are interpreted only when the matrix is built, as the rows of MatrixCases show.
    IQRCodeCreator* creator = CreateCreator();
    ASSERT_NE(creator, nullptr);
    creator->put_Color(0x0000FF);
    creator->put_BackgroundColor(0x123456);
    creator->put_Size(1000);
    creator->put_QuietZone(-3);
    creator->put_Encoding(static_cast<TQREncoding>(260));
    LONG color = -1, background = -1, size = -1, quietZone = -1;
    TQREncoding encoding = qrAuto;
    creator->get_Color(&color);
    creator->get_BackgroundColor(&background);
    creator->get_Size(&size);
    creator->get_QuietZone(&quietZone);
    creator->get_Encoding(&encoding);
    EXPECT_EQ(color, 0xFF);
    EXPECT_EQ(background, 0x123456);
    EXPECT_EQ(size, 1000);
    EXPECT_EQ(quietZone, -3);
    EXPECT_EQ(encoding, 260);
    creator->Release();
}

TEST(ComObject, DataKeepsEveryUtf16UnitAndEmptyReadsAsNull) {
    IQRCodeCreator* creator = CreateCreator();
    ASSERT_NE(creator, nullptr);
    const wchar_t units[] = {L'A', 0, 0xD800, L'Z', 0x4E2D}; // a NUL and a lone surrogate
    // SysAllocString would stop at the NUL and keep only the A; giving the length keeps all five
    // units.
    BSTR in = SysAllocStringLen(units, 5);
    creator->put_Data(in);
    SysFreeString(in);
    BSTR out = nullptr;
    creator->get_Data(&out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(SysStringLen(out), 5u);
    // The length is passed here too, because a std::wstring built from the pointer alone would end
    // at the NUL.
    EXPECT_EQ(std::wstring(out, SysStringLen(out)), std::wstring(units, 5));
    SysFreeString(out);

    // This is a real BSTR of length 0, not a null pointer, so the test shows that the object turns
    // one form of empty into the other.
    BSTR empty = SysAllocString(L"");
    creator->put_Data(empty);
    SysFreeString(empty);
    // Starts non-null, so the check for null proves that the getter wrote to it.
    out = SysAllocString(L"x");
    creator->get_Data(&out);
    EXPECT_EQ(out, nullptr) << "empty Data reads as the null BSTR";
    creator->Release();
}

struct TInterfaceCase {
    const IID* Id;
    const char* Name;
    bool Answered;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const TInterfaceCase& c, std::ostream* out) { *out << c.Name; }

class ComObjectInterface : public ::testing::TestWithParam<TInterfaceCase> {};

// COM defines identity by the IUnknown pointer: every interface of one object must lead back to
// the same one. Other interface pointers may differ, so the answer is asked for IUnknown again
// before comparing.
TEST_P(ComObjectInterface, AnsweredWithTheSameIdentityOrRefused) {
    const TInterfaceCase& c = GetParam();
    IQRCodeCreator* creator = CreateCreator();
    ASSERT_NE(creator, nullptr);
    IUnknown* identity = nullptr;
    creator->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    IUnknown* answer = nullptr;
    const HRESULT result = creator->QueryInterface(*c.Id, reinterpret_cast<void**>(&answer));
    if (c.Answered) {
        EXPECT_EQ(result, S_OK) << HexResult(result);
        ASSERT_NE(answer, nullptr);
        IUnknown* again = nullptr;
        answer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again));
        EXPECT_EQ(again, identity) << "same identity";
        // Each successful QueryInterface adds a reference, so again, answer and identity are all
        // released separately.
        if (again) again->Release();
        answer->Release();
    } else {
        EXPECT_EQ(result, E_NOINTERFACE) << HexResult(result);
        EXPECT_EQ(answer, nullptr);
    }
    identity->Release();
    creator->Release();
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(, ComObjectInterface,
                         ::testing::Values(TInterfaceCase{&IID_IUnknown, "IUnknown", true},
                                           TInterfaceCase{&IID_IDispatch, "IDispatch", true},
                                           TInterfaceCase{&IID_IQRCodeCreator, "IQRCodeCreator", true},
                                           TInterfaceCase{&IID_ISupportErrorInfo, "ISupportErrorInfo", true},
                                           TInterfaceCase{&IID_IProvideClassInfo, "IProvideClassInfo", true},
                                           TInterfaceCase{&IID_IStream, "IStream", false},
                                           TInterfaceCase{&IID_IObjectWithSite, "IObjectWithSite", false},
                                           TInterfaceCase{&IID_IClassFactory, "IClassFactory", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ComObject, ProvideClassInfoGivesTheCoClass) {
    IQRCodeCreator* creator = CreateCreator();
    ASSERT_NE(creator, nullptr);
    IProvideClassInfo* provider = nullptr;
    ITypeInfo* classInfo = nullptr;
    TYPEATTR* attr = nullptr;
    // The chain stops at the first failure and leaves the later pointers null, which is why each
    // one is tested before its release below.
    const bool ok = SUCCEEDED(creator->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provider))) &&
                    SUCCEEDED(provider->GetClassInfo(&classInfo)) && SUCCEEDED(classInfo->GetTypeAttr(&attr));
    EXPECT_TRUE(ok);
    if (ok) {
        EXPECT_EQ(attr->typekind, TKIND_COCLASS);
        EXPECT_TRUE(IsEqualGUID(attr->guid, CLSID_QRCodeCreator)) << "the co-class QRCodeCreator";
    }
    // The TYPEATTR belongs to the type info that gave it and must go back before that type info is
    // released.
    if (attr) classInfo->ReleaseTypeAttr(attr);
    if (classInfo) classInfo->Release();
    if (provider) provider->Release();
    creator->Release();
}

// ExpectedRows counts the quiet zone on both sides, not just the symbol.
struct TMatrixCase {
    const char* Name;
    const wchar_t* Data;
    ULONG Encoding;
    LONG QuietZone;
    LONG Size;
    int32_t ExpectedRows; // -1: whatever the portable generator says
};

void PrintTo(const TMatrixCase& c, std::ostream* out) { *out << c.Name; }

// Must stay above MatrixCases: the table stores its c_str() during initialisation, which runs in
// order of definition within a file, and the pointer is valid only while this string lives
// unchanged.
const std::wstring LongText(500, L'a');

// HELLO WORLD gives a symbol of 21 modules, so a quiet zone of 4 makes 21 + 2 * 4 = 29 rows and a
// quiet zone of 0 leaves 21. A quiet zone of 150 also gives 29, as 4 does.
const TMatrixCase MatrixCases[] = {
    {"NewObjectEmptyTextAutomatic", L"", 0, 4, 200, 29},
    {"HelloWorld", L"HELLO WORLD", 0, 4, 200, 29},
    {"QuietZone0", L"HELLO WORLD", 0, 0, 200, 21},
    {"QuietZone150TakenAs4", L"HELLO WORLD", 0, 150, 200, 29},
    {"Size1000HasNoInfluence", L"HELLO WORLD", 0, 4, 1000, 29},
    {"Encoding4WithEmptyTextNoModules", L"", 4, 4, 200, 0},
    {"Encoding260TakenAs4", L"\u00e9t\u00e9 \u4e2d\u6587", 260, 4, 200, -1},
    {"Numeric", L"0123456789012345", 1, 2, 200, -1},
    {"Iso88591", L"caf\u00e9", 3, 4, 200, -1},
    {"FiveHundredLetters", LongText.c_str(), 0, 4, 200, -1},
};

class ComObjectMatrix : public ::testing::TestWithParam<TMatrixCase> {};

// The portable grid is built first and serves as the reference. The object then gets the same four
// settings, and its SAFEARRAY must match in type, bounds and every element.
TEST_P(ComObjectMatrix, EqualsThePortableGrid) {
    const TMatrixCase& c = GetParam();
    const std::wstring text(c.Data);
    QRCodeGenerator::TQCodeGenerator expected;
    expected.SetData(std::u16string(text.begin(), text.end()));
    expected.SetEncoding(c.Encoding);
    expected.SetQuietZone(c.QuietZone);
    expected.SetSize(c.Size);
    const QRCodeGenerator::TModuleGrid grid = expected.GetMatrix();
    // Pins the portable generator itself; without this, both sides could change together
    // unnoticed.
    if (c.ExpectedRows >= 0) {
        EXPECT_EQ(grid.Rows, c.ExpectedRows);
    }

    IQRCodeCreator* creator = CreateCreator();
    ASSERT_NE(creator, nullptr);
    BSTR data = SysAllocString(c.Data);
    creator->put_Data(data);
    SysFreeString(data);
    creator->put_Encoding(static_cast<TQREncoding>(c.Encoding));
    creator->put_QuietZone(c.QuietZone);
    creator->put_Size(c.Size);
    VARIANT matrix;
    VariantInit(&matrix);
    const HRESULT result = creator->GetMatrix(&matrix);
    // Released before the matrix is read, so the array must belong to the VARIANT and not depend
    // on the object.
    creator->Release();

    ASSERT_EQ(result, S_OK) << HexResult(result);
    ASSERT_EQ(V_VT(&matrix), VT_ARRAY | VT_VARIANT);
    ASSERT_EQ(SafeArrayGetDim(V_ARRAY(&matrix)), 2u);
    // The upper bounds start at -2 because -1 is a correct result: the case without modules has 0
    // rows, giving 0 - 1 = -1.
    LONG low1 = -1, high1 = -2, low2 = -1, high2 = -2;
    // SAFEARRAY dimensions are numbered from 1 here; the first holds the rows and the second the
    // columns.
    SafeArrayGetLBound(V_ARRAY(&matrix), 1, &low1);
    SafeArrayGetUBound(V_ARRAY(&matrix), 1, &high1);
    SafeArrayGetLBound(V_ARRAY(&matrix), 2, &low2);
    SafeArrayGetUBound(V_ARRAY(&matrix), 2, &high2);
    EXPECT_EQ(low1, 0);
    EXPECT_EQ(low2, 0);
    EXPECT_EQ(high1, grid.Rows - 1);
    EXPECT_EQ(high2, grid.Columns - 1);
    // With wrong bounds the indexes below could fall outside the array, so elements are compared
    // only if everything before matched.
    if (!HasFailure()) {
        for (LONG i = 0; i < grid.Rows; ++i)
            for (LONG j = 0; j < grid.Columns; ++j) {
                LONG index[2] = {i, j};
                VARIANT element;
                VariantInit(&element);
                // VARIANT_TRUE is -1, not 1, so the element is compared with the VARIANT constants
                // rather than with a C++ bool.
                const bool ok = SUCCEEDED(SafeArrayGetElement(V_ARRAY(&matrix), index, &element)) &&
                                V_VT(&element) == VT_BOOL &&
                                V_BOOL(&element) == (grid.IsBlack(i, j) ? VARIANT_TRUE : VARIANT_FALSE);
                VariantClear(&element);
                if (!ok) {
                    ADD_FAILURE() << "element (" << i << ", " << j << ") differs from the portable grid";
                    // Ends the outer loop as well, so a wrong matrix gives one failure rather than
                    // up to 29 * 29 = 841 for a 29-row grid.
                    i = grid.Rows;
                    break;
                }
            }
    }
    VariantClear(&matrix);
}

INSTANTIATE_TEST_SUITE_P(, ComObjectMatrix, ::testing::ValuesIn(MatrixCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
