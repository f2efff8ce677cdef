// The type library embedded in Tessera.dll, read back through ITypeLib: its
// attributes, the interface's flags, slot order, DISPIDs and parameter forms,
// the co-class and the enumeration.

#include "ComTestSupport.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <iterator>

namespace {

// One expected vtable slot. A readable and writable property takes two rows with the same Name and
// Id, and Kind tells the getter from the setter.
struct TMemberForm {
    const wchar_t* Name;
    INVOKEKIND Kind;
    DISPID Id;
    VARTYPE Type; // of the one parameter (pointed-to type for [out, retval])
    USHORT ParamFlags;
};

// The two masks are compared for equality, so a parameter that carries a further flag, such as
// optional, fails the check as well.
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
// The position in this table is also the expected index of the constant in the type information,
// so the order matters as much as the values.
constexpr TEnumValue EncodingValues[] = {
    {L"qrAuto", 0},     {L"qrNumeric", 1},   {L"qrAlphanumeric", 2},
    {L"qrISO88591", 3}, {L"qrUTF8NoBOM", 4}, {L"qrUTF8BOM", 5},
};

// Without an id it names the type itself, with one it names a member. A failed lookup gives "?"
// and leaves docString as it was; a null string from COM becomes an empty one. Both BSTRs belong
// to this function and are freed after the copies are made.
std::wstring Name(ITypeInfo* info, MEMBERID id = MEMBERID_NIL, std::wstring* docString = nullptr) {
    BSTR name = nullptr;
    BSTR doc = nullptr;
    if (FAILED(info->GetDocumentation(id, &name, &doc, nullptr, nullptr))) return L"?";
    std::wstring result(name ? name : L"");
    if (docString) *docString = doc ? doc : L"";
    SysFreeString(name);
    SysFreeString(doc);
    return result;
}

// The library as LoadTypeLibEx reads it from resource TYPELIB 1 of the DLL.
class TypeLibrary : public ::testing::Test {
protected:
    // REGKIND_NONE loads the library without registering it, so the test leaves the machine's
    // registry alone and does not depend on what is registered there.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(LoadTypeLibEx(ComTestSetting().DllPath.c_str(), REGKIND_NONE, &Library)))
            << "resource TYPELIB 1 of Tessera.dll does not load";
    }
    void TearDown() override {
        // TearDown runs even when the assertion in SetUp fails, and then there may be no library
        // to release.
        if (Library) Library->Release();
    }

    ITypeLib* Library = nullptr;
};

TEST_F(TypeLibrary, LibraryAttributes) {
    TLIBATTR* attr = nullptr;
    ASSERT_TRUE(SUCCEEDED(Library->GetLibAttr(&attr)));
    EXPECT_TRUE(IsEqualGUID(attr->guid, LIBID_Tessera)) << "LIBID {B4519673-E69C-4602-807D-4CC5DA448BE8}";
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(attr->lcid, 0x0409u);
    EXPECT_EQ(attr->syskind, SYS_WIN32);
    // The masked bit only says that the library exists as a file on disk, which is a matter of how
    // it was loaded, so it is kept out of the comparison.
    EXPECT_EQ(attr->wLibFlags & ~LIBFLAG_FHASDISKIMAGE, 0) << "no library flags";
    Library->ReleaseTLibAttr(attr);
}

TEST_F(TypeLibrary, NameAndHelpString) {
    BSTR name = nullptr;
    BSTR help = nullptr;
    // Index -1 asks for the documentation of the library itself; indices from 0 up address its
    // type infos.
    Library->GetDocumentation(-1, &name, &help, nullptr, nullptr);
    EXPECT_EQ(std::wstring(name ? name : L"(null)"), L"Tessera");
    EXPECT_EQ(std::wstring(help ? help : L"(null)"), L"Tessera Library");
    SysFreeString(name);
    SysFreeString(help);
}

// The contract's order, which the build makes out of widl's (widl writes the
// enumeration where the interface first uses it). Each index is read three
// ways, so a record moved without its references shows here.
TEST_F(TypeLibrary, ThreeTypeInfosInTheContractsOrder) {
    struct TExpected {
        const wchar_t* Name;
        TYPEKIND Kind;
        const GUID* Id;
    };
    const TExpected order[] = {{L"IQRCodeCreator", TKIND_DISPATCH, &IID_IQRCodeCreator},
                               {L"QRCodeCreator", TKIND_COCLASS, &CLSID_QRCodeCreator},
                               {L"TQREncoding", TKIND_ENUM, &GUID_TQREncoding}};
    ASSERT_EQ(Library->GetTypeInfoCount(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        SCOPED_TRACE("type info " + std::to_string(i));
        BSTR infoName = nullptr;
        Library->GetDocumentation(static_cast<INT>(i), &infoName, nullptr, nullptr, nullptr);
        EXPECT_EQ(std::wstring(infoName ? infoName : L"(null)"), order[i].Name);
        SysFreeString(infoName);
        // Starting from a value that is no real kind keeps a failed call from passing as a match;
        // index below starts at 99 for the same reason.
        TYPEKIND kind = TKIND_MAX;
        EXPECT_EQ(Library->GetTypeInfoType(i, &kind), S_OK);
        EXPECT_EQ(kind, order[i].Kind);
        ITypeInfo* info = nullptr;
        ASSERT_EQ(Library->GetTypeInfo(i, &info), S_OK);
        TYPEATTR* attr = nullptr;
        info->GetTypeAttr(&attr);
        // The attributes belong to the type info and have to go back through ReleaseTypeAttr
        // before info is released.
        EXPECT_TRUE(IsEqualGUID(attr->guid, *order[i].Id));
        EXPECT_EQ(Name(info), order[i].Name);
        info->ReleaseTypeAttr(attr);
        ITypeLib* container = nullptr;
        UINT index = 99;
        EXPECT_EQ(info->GetContainingTypeLib(&container, &index), S_OK);
        EXPECT_EQ(index, i);
        // GetContainingTypeLib hands out a counted reference of its own, apart from the one the
        // fixture holds.
        if (container) container->Release();
        info->Release();
    }
}

// A dual interface has two descriptions. Looking it up by IID gives the dispatch side, and the
// special index -1 leads from there to the vtable side, where the slots and the parent interface
// can be checked.
TEST_F(TypeLibrary, InterfaceIsDualWithIDispatchAsParent) {
    ITypeInfo* dispatch = nullptr;
    ASSERT_TRUE(SUCCEEDED(Library->GetTypeInfoOfGuid(IID_IQRCodeCreator, &dispatch))) << "IQRCodeCreator by IID";
    TYPEATTR* attr = nullptr;
    dispatch->GetTypeAttr(&attr);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL) << "IQRCodeCreator is a dual interface";
    dispatch->ReleaseTypeAttr(attr);

    HREFTYPE vtableRef = 0;
    ITypeInfo* info = nullptr;
    ASSERT_TRUE(SUCCEEDED(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtableRef)) &&
                SUCCEEDED(dispatch->GetRefTypeInfo(vtableRef, &info)))
        << "vtable side of IQRCodeCreator";
    info->GetTypeAttr(&attr);
    EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
    // TYPEFLAG_FDUAL 0x40, TYPEFLAG_FOLEAUTOMATION 0x100 and TYPEFLAG_FDISPATCHABLE 0x1000 add up
    // to 0x1140. The comparison is exact, so an additional flag fails too.
    EXPECT_EQ(attr->wTypeFlags, 0x1140) << "dual | oleautomation | dispatchable: " << HexResult(attr->wTypeFlags);
    EXPECT_EQ(attr->wMajorVerNum, 0);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(attr->cFuncs, static_cast<WORD>(std::size(Members))) << "15 members";
    EXPECT_EQ(attr->cImplTypes, 1) << "one parent interface";
    info->ReleaseTypeAttr(attr);

    HREFTYPE parentRef = 0;
    ITypeInfo* parent = nullptr;
    // Index 0 is the only parent, as cImplTypes is expected to be 1. The reference is resolved
    // through info because an HREFTYPE has meaning only within the type info that issued it.
    if (SUCCEEDED(info->GetRefTypeOfImplType(0, &parentRef)) && SUCCEEDED(info->GetRefTypeInfo(parentRef, &parent))) {
        EXPECT_EQ(Name(parent), L"IDispatch") << "parent from stdole2";
        parent->Release();
    } else {
        ADD_FAILURE() << "no parent interface";
    }
    info->Release();
    dispatch->Release();
}

// Walks the vtable side of the interface and compares each function with the row of Members at the
// same index, so an inserted, dropped or swapped member shows up as a mismatch from that slot on.
TEST_F(TypeLibrary, SlotOrderKindsDispIdsAndParameterFormsOfSlots7To21) {
    ITypeInfo* dispatch = nullptr;
    ASSERT_TRUE(SUCCEEDED(Library->GetTypeInfoOfGuid(IID_IQRCodeCreator, &dispatch)));
    HREFTYPE vtableRef = 0;
    ITypeInfo* info = nullptr;
    ASSERT_TRUE(SUCCEEDED(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtableRef)) &&
                SUCCEEDED(dispatch->GetRefTypeInfo(vtableRef, &info)));
    TYPEATTR* attr = nullptr;
    info->GetTypeAttr(&attr);
    const WORD funcs = attr->cFuncs;
    info->ReleaseTypeAttr(attr);

    // Both bounds are needed to stay inside the type info and the table when their lengths differ;
    // the count itself is checked in the test for the dual interface.
    for (WORD i = 0; i < funcs && i < std::size(Members); ++i) {
        const TMemberForm& want = Members[i];
        FUNCDESC* desc = nullptr;
        info->GetFuncDesc(i, &desc);
        std::wstring doc;
        const std::wstring name = Name(info, desc->memid, &doc);
        SCOPED_TRACE("slot " + std::to_string(7 + i) + " (" + Narrow(name) + ")");
        EXPECT_EQ(name, want.Name);
        EXPECT_EQ(desc->invkind, want.Kind);
        EXPECT_EQ(desc->memid, want.Id);
        // IUnknown takes slots 0 to 2 and IDispatch 3 to 6, so the first own member is in slot 7.
        // oVft is a byte offset: with 8-byte pointers it runs from 7 * 8 = 56 to 21 * 8 = 168.
        EXPECT_EQ(desc->oVft, static_cast<SHORT>((7 + i) * sizeof(void*)));
        EXPECT_EQ(desc->funckind, FUNC_PUREVIRTUAL);
        EXPECT_EQ(desc->callconv, CC_STDCALL);
        // On the vtable side the function returns the HRESULT, and the [out, retval] value stays
        // an ordinary parameter. The dispatch side would show that value as the return type
        // instead.
        EXPECT_EQ(desc->elemdescFunc.tdesc.vt, VT_HRESULT);
        EXPECT_TRUE(doc.empty()) << "no documentation";
        EXPECT_EQ(desc->cParams, 1);
        if (desc->cParams == 1) {
            const ELEMDESC& param = desc->lprgelemdescParam[0];
            const bool out = (want.ParamFlags & PARAMFLAG_FOUT) != 0;
            EXPECT_EQ(param.paramdesc.wParamFlags, want.ParamFlags);
            if (out) {
                EXPECT_EQ(param.tdesc.vt, VT_PTR);
            }
            // An out parameter is a pointer, so one level is taken off before comparing: the
            // getter of Color has VT_PTR to VT_I4 and is compared as VT_I4. Unless the type really
            // is VT_PTR, lptdesc is not followed, because it shares a union with other members.
            const TYPEDESC& type = out && param.tdesc.vt == VT_PTR ? *param.tdesc.lptdesc : param.tdesc;
            EXPECT_EQ(type.vt, want.Type);
            ITypeInfo* referenced = nullptr;
            // hreftype is valid only for VT_USERDEFINED, so the type is tested before the
            // reference is resolved. In the table this concerns the two Encoding rows.
            if (type.vt == VT_USERDEFINED && SUCCEEDED(info->GetRefTypeInfo(type.hreftype, &referenced))) {
                EXPECT_EQ(Name(referenced), L"TQREncoding");
                referenced->Release();
            } else if (type.vt == VT_USERDEFINED) {
                ADD_FAILURE() << "the parameter's type does not resolve";
            }
        }
        info->ReleaseFuncDesc(desc);
    }
    info->Release();
    dispatch->Release();
}

TEST_F(TypeLibrary, CoClassWithIQRCodeCreatorAsDefaultInterface) {
    ITypeInfo* info = nullptr;
    ASSERT_TRUE(SUCCEEDED(Library->GetTypeInfoOfGuid(CLSID_QRCodeCreator, &info))) << "QRCodeCreator by CLSID";
    TYPEATTR* attr = nullptr;
    info->GetTypeAttr(&attr);
    std::wstring doc;
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    // Equality means that the class can be created and carries no other flag, such as hidden or
    // licensed.
    EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FCANCREATE);
    EXPECT_EQ(attr->cImplTypes, 1);
    EXPECT_EQ(attr->wMajorVerNum, 0);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(Name(info, MEMBERID_NIL, &doc), L"QRCodeCreator");
    EXPECT_TRUE(doc.empty()) << "no documentation";
    info->ReleaseTypeAttr(attr);

    INT flags = 0;
    HREFTYPE ref = 0;
    ITypeInfo* implemented = nullptr;
    ASSERT_TRUE(SUCCEEDED(info->GetImplTypeFlags(0, &flags)));
    // The default flag alone: the interface is neither an event source nor restricted.
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
    ASSERT_TRUE(SUCCEEDED(info->GetRefTypeOfImplType(0, &ref)) && SUCCEEDED(info->GetRefTypeInfo(ref, &implemented)));
    EXPECT_EQ(Name(implemented), L"IQRCodeCreator");
    implemented->Release();
    info->Release();
}

TEST_F(TypeLibrary, EnumerationTQREncodingWithFourByteValues) {
    ITypeInfo* info = nullptr;
    ASSERT_TRUE(SUCCEEDED(Library->GetTypeInfoOfGuid(GUID_TQREncoding, &info))) << "TQREncoding by GUID";
    TYPEATTR* attr = nullptr;
    info->GetTypeAttr(&attr);
    EXPECT_EQ(attr->typekind, TKIND_ENUM);
    EXPECT_EQ(attr->cVars, std::size(EncodingValues));
    EXPECT_EQ(attr->cbSizeInstance, 4u);
    const WORD count = attr->cVars;
    info->ReleaseTypeAttr(attr);
    // Indexes the constants and the expected table together, stopping at the shorter one; a
    // difference in length has already been reported above.
    for (WORD i = 0; i < count && i < std::size(EncodingValues); ++i) {
        VARDESC* var = nullptr;
        info->GetVarDesc(i, &var);
        SCOPED_TRACE(Narrow(EncodingValues[i].Name));
        EXPECT_EQ(var->varkind, VAR_CONST);
        // This has to stop the test, because V_I4 reads a union member that is meaningful only
        // when the type is VT_I4.
        ASSERT_EQ(V_VT(var->lpvarValue), VT_I4);
        EXPECT_EQ(V_I4(var->lpvarValue), EncodingValues[i].Value);
        EXPECT_EQ(Name(info, var->memid), EncodingValues[i].Name);
        info->ReleaseVarDesc(var);
    }
    info->Release();
}

} // namespace
