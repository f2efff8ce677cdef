// The type library embedded in Tessera.dll, read back through ITypeLib: its
// attributes, the interface's flags, slot order, DISPIDs and parameter forms,
// the co-class and the enumeration.

#include "ClientChecks.h"

#include <oleauto.h>

#include <iterator>

namespace {

struct TMemberForm {
    const wchar_t* Name;
    INVOKEKIND Kind;
    DISPID Id;
    VARTYPE Type;          // of the one parameter (pointed-to type for [out, retval])
    USHORT ParamFlags;
};

constexpr USHORT In = PARAMFLAG_FIN;
constexpr USHORT OutRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

// Slots 7 to 21, in vtable order.
constexpr TMemberForm Members[] = {
    {L"Color", INVOKE_PROPERTYGET, 201, VT_I4, OutRetval},
    {L"Color", INVOKE_PROPERTYPUT, 201, VT_I4, In},
    {L"BackgroundColor", INVOKE_PROPERTYGET, 208, VT_I4, OutRetval},
    {L"BackgroundColor", INVOKE_PROPERTYPUT, 208, VT_I4, In},
    {L"Size", INVOKE_PROPERTYGET, 202, VT_I4, OutRetval},
    {L"Size", INVOKE_PROPERTYPUT, 202, VT_I4, In},
    {L"QuietZone", INVOKE_PROPERTYGET, 203, VT_I4, OutRetval},
    {L"QuietZone", INVOKE_PROPERTYPUT, 203, VT_I4, In},
    {L"Encoding", INVOKE_PROPERTYGET, 207, VT_USERDEFINED, OutRetval},
    {L"Encoding", INVOKE_PROPERTYPUT, 207, VT_USERDEFINED, In},
    {L"Data", INVOKE_PROPERTYGET, 204, VT_BSTR, OutRetval},
    {L"Data", INVOKE_PROPERTYPUT, 204, VT_BSTR, In},
    {L"SaveBitmap", INVOKE_FUNC, 205, VT_VARIANT, In},
    {L"SavePNG", INVOKE_FUNC, 206, VT_VARIANT, In},
    {L"GetMatrix", INVOKE_FUNC, 209, VT_VARIANT, OutRetval},
};

constexpr GUID GUID_TQREncoding = {0x6FBAD100, 0x2A6F, 0x4DB2, {0x80, 0x77, 0x38, 0x55, 0x57, 0x4F, 0x0F, 0x63}};

struct TEnumValue {
    const wchar_t* Name;
    LONG Value;
};
constexpr TEnumValue EncodingValues[] = {
    {L"qrAuto", 0}, {L"qrNumeric", 1}, {L"qrAlphanumeric", 2}, {L"qrISO88591", 3}, {L"qrUTF8NoBOM", 4}, {L"qrUTF8BOM", 5},
};

std::wstring Name(ITypeInfo* info, MEMBERID id = MEMBERID_NIL, std::wstring* docString = nullptr) {
    BSTR name = nullptr;
    BSTR doc = nullptr;
    if (FAILED(info->GetDocumentation(id, &name, &doc, nullptr, nullptr)))
        return L"?";
    std::wstring result(name ? name : L"");
    if (docString)
        *docString = doc ? doc : L"";
    SysFreeString(name);
    SysFreeString(doc);
    return result;
}

void CheckInterface(TCheckList& checks, ITypeLib* library) {
    ITypeInfo* dispatch = nullptr;
    if (!checks.Check(SUCCEEDED(library->GetTypeInfoOfGuid(IID_IQRCodeCreator, &dispatch)), "typelib: IQRCodeCreator by IID"))
        return;
    TYPEATTR* attr = nullptr;
    dispatch->GetTypeAttr(&attr);
    checks.Check(attr->typekind == TKIND_DISPATCH && (attr->wTypeFlags & TYPEFLAG_FDUAL), "typelib: IQRCodeCreator is a dual interface");
    dispatch->ReleaseTypeAttr(attr);

    HREFTYPE vtableRef = 0;
    ITypeInfo* info = nullptr;
    if (!checks.Check(SUCCEEDED(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtableRef)) &&
                          SUCCEEDED(dispatch->GetRefTypeInfo(vtableRef, &info)),
                      "typelib: vtable side of IQRCodeCreator")) {
        dispatch->Release();
        return;
    }
    info->GetTypeAttr(&attr);
    checks.Check(attr->typekind == TKIND_INTERFACE, "typelib: vtable side is TKIND_INTERFACE");
    checks.Check(attr->wTypeFlags == 0x1140, "typelib: interface flags dual | oleautomation | dispatchable (0x1140)",
                 HexResult(attr->wTypeFlags));
    checks.Check(attr->wMajorVerNum == 0 && attr->wMinorVerNum == 0, "typelib: interface version 0.0");
    checks.Check(attr->cFuncs == static_cast<WORD>(std::size(Members)), "typelib: 15 members",
                 std::to_string(attr->cFuncs));
    checks.Check(attr->cImplTypes == 1, "typelib: one parent interface");
    const WORD funcs = attr->cFuncs;
    info->ReleaseTypeAttr(attr);

    HREFTYPE parentRef = 0;
    ITypeInfo* parent = nullptr;
    if (SUCCEEDED(info->GetRefTypeOfImplType(0, &parentRef)) && SUCCEEDED(info->GetRefTypeInfo(parentRef, &parent))) {
        checks.Check(Name(parent) == L"IDispatch", "typelib: parent is IDispatch (stdole2)", Narrow(Name(parent)));
        parent->Release();
    } else {
        checks.Check(false, "typelib: parent is IDispatch (stdole2)");
    }

    bool allMatch = true;
    std::string mismatch;
    for (WORD i = 0; i < funcs && i < std::size(Members); ++i) {
        const TMemberForm& want = Members[i];
        FUNCDESC* desc = nullptr;
        info->GetFuncDesc(i, &desc);
        std::wstring doc;
        const std::wstring name = Name(info, desc->memid, &doc);
        bool ok = name == want.Name && desc->invkind == want.Kind && desc->memid == want.Id &&
                  desc->oVft == static_cast<SHORT>((7 + i) * sizeof(void*)) && desc->funckind == FUNC_PUREVIRTUAL &&
                  desc->callconv == CC_STDCALL && desc->elemdescFunc.tdesc.vt == VT_HRESULT && desc->cParams == 1 &&
                  doc.empty();
        if (ok) {
            const ELEMDESC& param = desc->lprgelemdescParam[0];
            const bool out = (want.ParamFlags & PARAMFLAG_FOUT) != 0;
            const TYPEDESC& type = out ? *param.tdesc.lptdesc : param.tdesc;
            ok = param.paramdesc.wParamFlags == want.ParamFlags && (!out || param.tdesc.vt == VT_PTR) &&
                 type.vt == want.Type;
        }
        if (!ok) {
            allMatch = false;
            mismatch += " slot " + std::to_string(7 + i) + " (" + Narrow(name) + ")";
        }
        info->ReleaseFuncDesc(desc);
    }
    checks.Check(allMatch, "typelib: slot order, kinds, DISPIDs and parameter forms of slots 7-21", mismatch);

    info->Release();
    dispatch->Release();
}

void CheckCoClass(TCheckList& checks, ITypeLib* library) {
    ITypeInfo* info = nullptr;
    if (!checks.Check(SUCCEEDED(library->GetTypeInfoOfGuid(CLSID_QRCodeCreator, &info)), "typelib: QRCodeCreator by CLSID"))
        return;
    TYPEATTR* attr = nullptr;
    info->GetTypeAttr(&attr);
    std::wstring doc;
    checks.Check(attr->typekind == TKIND_COCLASS && attr->wTypeFlags == TYPEFLAG_FCANCREATE && attr->cImplTypes == 1 &&
                     attr->wMajorVerNum == 0 && attr->wMinorVerNum == 0 && Name(info, MEMBERID_NIL, &doc) == L"QRCodeCreator" &&
                     doc.empty(),
                 "typelib: co-class QRCodeCreator, can-create, version 0.0, no documentation, one interface");
    info->ReleaseTypeAttr(attr);
    INT flags = 0;
    HREFTYPE ref = 0;
    ITypeInfo* implemented = nullptr;
    bool isDefault = SUCCEEDED(info->GetImplTypeFlags(0, &flags)) && flags == IMPLTYPEFLAG_FDEFAULT &&
                     SUCCEEDED(info->GetRefTypeOfImplType(0, &ref)) && SUCCEEDED(info->GetRefTypeInfo(ref, &implemented));
    if (isDefault) {
        isDefault = Name(implemented) == L"IQRCodeCreator";
        implemented->Release();
    }
    checks.Check(isDefault, "typelib: IQRCodeCreator is the co-class's default interface");
    info->Release();
}

void CheckEnumeration(TCheckList& checks, ITypeLib* library) {
    ITypeInfo* info = nullptr;
    if (!checks.Check(SUCCEEDED(library->GetTypeInfoOfGuid(GUID_TQREncoding, &info)), "typelib: TQREncoding by GUID"))
        return;
    TYPEATTR* attr = nullptr;
    info->GetTypeAttr(&attr);
    bool ok = attr->typekind == TKIND_ENUM && attr->cVars == std::size(EncodingValues) && attr->cbSizeInstance == 4;
    const WORD count = attr->cVars;
    info->ReleaseTypeAttr(attr);
    for (WORD i = 0; ok && i < count; ++i) {
        VARDESC* var = nullptr;
        info->GetVarDesc(i, &var);
        ok = var->varkind == VAR_CONST && V_VT(var->lpvarValue) == VT_I4 &&
             V_I4(var->lpvarValue) == EncodingValues[i].Value && Name(info, var->memid) == EncodingValues[i].Name;
        info->ReleaseVarDesc(var);
    }
    checks.Check(ok, "typelib: TQREncoding qrAuto=0 ... qrUTF8BOM=5, 4-byte values");
    info->Release();
}

} // namespace

void CheckTypeLibrary(TCheckList& checks, const TClientSetting& setting) {
    ITypeLib* library = nullptr;
    if (!checks.Check(SUCCEEDED(LoadTypeLibEx(setting.DllPath.c_str(), REGKIND_NONE, &library)),
                      "typelib: resource TYPELIB 1 of Tessera.dll loads"))
        return;
    TLIBATTR* attr = nullptr;
    library->GetLibAttr(&attr);
    checks.Check(IsEqualGUID(attr->guid, LIBID_Tessera), "typelib: LIBID {B4519673-E69C-4602-807D-4CC5DA448BE8}");
    checks.Check(attr->wMajorVerNum == 1 && attr->wMinorVerNum == 0, "typelib: version 1.0");
    checks.Check(attr->lcid == 0x0409, "typelib: locale 0x0409");
    checks.Check(attr->syskind == SYS_WIN32, "typelib: system kind SYS_WIN32", std::to_string(attr->syskind));
    checks.Check((attr->wLibFlags & ~LIBFLAG_FHASDISKIMAGE) == 0, "typelib: no library flags");
    library->ReleaseTLibAttr(attr);

    BSTR name = nullptr;
    BSTR help = nullptr;
    library->GetDocumentation(-1, &name, &help, nullptr, nullptr);
    checks.Check(name && std::wstring(name) == L"Tessera", "typelib: name \"Tessera\"");
    checks.Check(help && std::wstring(help) == L"Tessera Library", "typelib: help string \"Tessera Library\"");
    SysFreeString(name);
    SysFreeString(help);

    // widl writes a type info where it is first used, so the enumeration comes
    // before the co-class; the interface is the first.
    const wchar_t* const order[] = {L"IQRCodeCreator", L"TQREncoding", L"QRCodeCreator"};
    bool ordered = library->GetTypeInfoCount() == 3;
    for (UINT i = 0; ordered && i < 3; ++i) {
        BSTR infoName = nullptr;
        library->GetDocumentation(static_cast<INT>(i), &infoName, nullptr, nullptr, nullptr);
        ordered = infoName && std::wstring(infoName) == order[i];
        SysFreeString(infoName);
    }
    checks.Check(ordered, "typelib: three type infos, IQRCodeCreator first");

    CheckInterface(checks, library);
    CheckCoClass(checks, library);
    CheckEnumeration(checks, library);
    library->Release();
}
