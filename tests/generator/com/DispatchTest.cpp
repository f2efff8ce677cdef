// Late binding: IDispatch through the type information, names to DISPIDs,
// Invoke by DISPID for property gets and puts (put and put-by-reference) and
// methods.

#include "ComTestSupport.h"

#include <gtest/gtest.h>
#include <oleauto.h>

namespace {

struct TNamedId {
    const wchar_t* Name;
    DISPID Id;
};

// Not in declaration order: clients bound by DISPID depend on these numbers.
constexpr TNamedId DispIds[] = {
    {L"Color", 201},   {L"Size", 202},     {L"QuietZone", 203},       {L"Data", 204},      {L"SaveBitmap", 205},
    {L"SavePNG", 206}, {L"Encoding", 207}, {L"BackgroundColor", 208}, {L"GetMatrix", 209}, {L"quietzone", 203},
};

// Automation expects the new value of a property as a named argument with the ID
// DISPID_PROPERTYPUT, for a put by reference too. The two counts therefore say one argument, one
// of them named. The caller keeps ownership of value.
HRESULT Put(IDispatch* object, DISPID id, WORD flags, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{&value, &named, 1, 1};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, nullptr, nullptr, nullptr);
}

// The caller initializes result beforehand and clears it afterwards, because a returned text or
// array belongs to the caller.
HRESULT Get(IDispatch* object, DISPID id, VARIANT& result) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
}

VARIANT Long(LONG value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

// A new object, seen through its IDispatch side.
class Dispatch : public ::testing::Test {
protected:
    // A failed assertion here skips the test body but not TearDown, which is why that one checks
    // for null. Object is the same reference under its base type, without an AddRef, so one
    // Release is enough.
    void SetUp() override {
        Creator = CreateCreator();
        ASSERT_NE(Creator, nullptr);
        Object = Creator;
    }
    void TearDown() override {
        if (Creator) Creator->Release();
    }

    IQRCodeCreator* Creator = nullptr;
    IDispatch* Object = nullptr;
};

TEST_F(Dispatch, TypeInfoIsIQRCodeCreatorAtIndex0Only) {
    UINT count = 0;
    Object->GetTypeInfoCount(&count);
    EXPECT_EQ(count, 1u);

    ITypeInfo* info = nullptr;
    BSTR name = nullptr;
    // The second call runs only if the first delivered a type info. Both pointers start as null,
    // so the clean-up below also works after a failure.
    const bool gotInfo = SUCCEEDED(Object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) &&
                         SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr));
    EXPECT_TRUE(gotInfo);
    EXPECT_EQ(std::wstring(name ? name : L"(null)"), L"IQRCodeCreator");
    SysFreeString(name);
    if (info) info->Release();

    // Reset because the pointer above has been released, and because the check below expects null
    // after the refused index.
    info = nullptr;
    const HRESULT badIndex = Object->GetTypeInfo(1, LOCALE_USER_DEFAULT, &info);
    EXPECT_EQ(badIndex, DISP_E_BADINDEX) << HexResult(badIndex);
    EXPECT_EQ(info, nullptr);
}

TEST_F(Dispatch, GetIDsOfNamesGivesDispIds201To209InAnyCase) {
    for (const TNamedId& named : DispIds) {
        // GetIDsOfNames takes non-const text pointers although it only reads the names, hence the
        // cast.
        LPOLESTR text = const_cast<LPOLESTR>(named.Name);
        // Starts at -1, which no entry of the table expects, so an ID left unwritten is noticed.
        DISPID id = -1;
        EXPECT_EQ(Object->GetIDsOfNames(IID_NULL, &text, 1, LOCALE_USER_DEFAULT, &id), S_OK) << Narrow(named.Name);
        EXPECT_EQ(id, named.Id) << Narrow(named.Name);
    }
    LPOLESTR unknown = const_cast<LPOLESTR>(L"Colour");
    DISPID id = 0;
    EXPECT_EQ(Object->GetIDsOfNames(IID_NULL, &unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
}

// riid is reserved: the names resolve whatever it holds, as DispGetIDsOfNames does.
TEST_F(Dispatch, GetIDsOfNamesDoesNotLookAtRiid) {
    for (const IID* riid : {&IID_IQRCodeCreator, &IID_IDispatch, &IID_IStream}) {
        // The first name is the member and those after it are its parameters. A parameter's ID is
        // its position counted from 0, so both entries of ids start at -1 to tell a real 0 from an
        // untouched one.
        LPOLESTR names[] = {const_cast<LPOLESTR>(L"SavePNG"), const_cast<LPOLESTR>(L"Dst")};
        DISPID ids[2] = {-1, -1};
        const HRESULT result = Object->GetIDsOfNames(*riid, names, 2, LOCALE_USER_DEFAULT, ids);
        EXPECT_EQ(result, S_OK) << HexResult(result);
        EXPECT_EQ(ids[0], 206);
        EXPECT_EQ(ids[1], 0) << "the first parameter";
    }
    LPOLESTR unknown = const_cast<LPOLESTR>(L"Colour");
    DISPID id = 0;
    EXPECT_EQ(Object->GetIDsOfNames(IID_IQRCodeCreator, &unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
}

TEST_F(Dispatch, SizePutAndGetByDispId202) {
    VARIANT value;
    VariantInit(&value);
    const HRESULT put = Put(Object, 202, DISPATCH_PROPERTYPUT, Long(77));
    const HRESULT get = Get(Object, 202, value);
    EXPECT_EQ(put, S_OK) << HexResult(put);
    EXPECT_EQ(get, S_OK) << HexResult(get);
    EXPECT_EQ(V_VT(&value), VT_I4);
    EXPECT_EQ(V_I4(&value), 77);
    VariantClear(&value);
}

TEST_F(Dispatch, APutByReferenceReachesThePutOfBackgroundColor) {
    VARIANT value;
    VariantInit(&value);
    // The value is a plain VT_I4 and only the flag differs from an ordinary put, so this shows
    // that both flags lead to the same property.
    const HRESULT put = Put(Object, 208, DISPATCH_PROPERTYPUTREF, Long(0x00ABCDEF));
    Get(Object, 208, value);
    EXPECT_EQ(put, S_OK) << HexResult(put);
    EXPECT_EQ(V_VT(&value), VT_I4);
    EXPECT_EQ(V_I4(&value), 0x00ABCDEF);
    VariantClear(&value);
}

TEST_F(Dispatch, GetMatrixByDispId209AfterDataByDispId204) {
    VARIANT text;
    VariantInit(&text);
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocString(L"HELLO WORLD");
    const HRESULT put = Put(Object, 204, DISPATCH_PROPERTYPUT, text);
    // The text is freed before the matrix is requested, so the object cannot rely on the caller's
    // BSTR.
    VariantClear(&text);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    const HRESULT call =
        Object->Invoke(209, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &value, nullptr, nullptr);
    EXPECT_EQ(put, S_OK) << HexResult(put);
    EXPECT_EQ(call, S_OK) << HexResult(call);
    // Stops the test on another type, since V_ARRAY would then read the wrong member of the union.
    ASSERT_EQ(V_VT(&value), VT_ARRAY | VT_VARIANT);
    LONG rows = -1;
    // Dimensions are numbered from 1. Counted from 0, an upper bound of 28 means 29 rows, and the
    // starting value -1 shows up if the call fails.
    SafeArrayGetUBound(V_ARRAY(&value), 1, &rows);
    EXPECT_EQ(rows, 28);
    VariantClear(&value);
}

} // namespace
