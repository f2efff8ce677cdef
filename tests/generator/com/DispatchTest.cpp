// Late binding: IDispatch through the type information, names to DISPIDs,
// Invoke by DISPID for property gets and puts (put and put-by-reference) and
// methods.

#include "ClientChecks.h"

#include <oleauto.h>

namespace {

struct TNamedId {
    const wchar_t* Name;
    DISPID Id;
};

// Not in declaration order: clients bound by DISPID depend on these numbers.
constexpr TNamedId DispIds[] = {
    {L"Color", 201},    {L"Size", 202},    {L"QuietZone", 203}, {L"Data", 204},            {L"SaveBitmap", 205},
    {L"SavePNG", 206},  {L"Encoding", 207}, {L"BackgroundColor", 208}, {L"GetMatrix", 209}, {L"quietzone", 203},
};

HRESULT Put(IDispatch* object, DISPID id, WORD flags, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{&value, &named, 1, 1};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, nullptr, nullptr, nullptr);
}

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

} // namespace

void CheckDispatch(TCheckList& checks, const TClientSetting&) {
    IQRCodeCreator* creator = CreateCreator();
    if (!creator)
        return;
    IDispatch* object = creator;

    UINT count = 0;
    object->GetTypeInfoCount(&count);
    checks.Check(count == 1, "dispatch: GetTypeInfoCount 1");
    ITypeInfo* info = nullptr;
    BSTR name = nullptr;
    const bool gotInfo = SUCCEEDED(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) &&
                         SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr));
    checks.Check(gotInfo && name && std::wstring(name) == L"IQRCodeCreator", "dispatch: GetTypeInfo(0) is IQRCodeCreator");
    SysFreeString(name);
    if (info)
        info->Release();
    info = nullptr;
    const HRESULT badIndex = object->GetTypeInfo(1, LOCALE_USER_DEFAULT, &info);
    checks.Check(badIndex == DISP_E_BADINDEX && info == nullptr, "dispatch: GetTypeInfo(1) DISP_E_BADINDEX", HexResult(badIndex));

    std::string wrongIds;
    for (const TNamedId& named : DispIds) {
        LPOLESTR text = const_cast<LPOLESTR>(named.Name);
        DISPID id = -1;
        if (object->GetIDsOfNames(IID_NULL, &text, 1, LOCALE_USER_DEFAULT, &id) != S_OK || id != named.Id)
            wrongIds.append(" ").append(Narrow(named.Name)).append("=").append(std::to_string(id));
    }
    checks.Check(wrongIds.empty(), "dispatch: GetIDsOfNames gives DISPIDs 201-209 (names in any case)", wrongIds);
    LPOLESTR unknown = const_cast<LPOLESTR>(L"Colour");
    DISPID id = 0;
    checks.Check(object->GetIDsOfNames(IID_NULL, &unknown, 1, LOCALE_USER_DEFAULT, &id) == DISP_E_UNKNOWNNAME,
                 "dispatch: unknown name DISP_E_UNKNOWNNAME");

    VARIANT value;
    VariantInit(&value);
    HRESULT put = Put(object, 202, DISPATCH_PROPERTYPUT, Long(77));
    HRESULT get = Get(object, 202, value);
    checks.Check(put == S_OK && get == S_OK && V_VT(&value) == VT_I4 && V_I4(&value) == 77,
                 "dispatch: Size put and get by DISPID 202", HexResult(put) + " " + HexResult(get));
    VariantClear(&value);
    put = Put(object, 208, DISPATCH_PROPERTYPUTREF, Long(0x00ABCDEF));
    get = Get(object, 208, value);
    checks.Check(put == S_OK && V_VT(&value) == VT_I4 && V_I4(&value) == 0x00ABCDEF,
                 "dispatch: a put by reference reaches the put of BackgroundColor", HexResult(put));
    VariantClear(&value);

    VARIANT text;
    VariantInit(&text);
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocString(L"HELLO WORLD");
    put = Put(object, 204, DISPATCH_PROPERTYPUT, text);
    VariantClear(&text);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    const HRESULT call =
        object->Invoke(209, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &value, nullptr, nullptr);
    LONG rows = -1;
    if (call == S_OK && V_VT(&value) == (VT_ARRAY | VT_VARIANT))
        SafeArrayGetUBound(V_ARRAY(&value), 1, &rows);
    checks.Check(put == S_OK && call == S_OK && rows == 28, "dispatch: GetMatrix by DISPID 209 after Data by DISPID 204",
                 HexResult(call));
    VariantClear(&value);
    creator->Release();
}
