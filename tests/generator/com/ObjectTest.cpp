// The automation object bound early: defaults and property round trips through
// each vtable slot, the interfaces it answers, and GetMatrix against the
// portable generator linked into this client.

#include "ClientChecks.h"

#include <ocidl.h>
#include <oleauto.h>

#include <string>

#include "generator/QCodeGenerator.h"

namespace {

void CheckProperties(TCheckList& checks) {
    IQRCodeCreator* creator = CreateCreator();
    if (!checks.Check(creator != nullptr, "object: CoCreateInstance(CLSID_QRCodeCreator, IID_IQRCodeCreator)"))
        return;
    LONG color = -1, background = -1, size = -1, quietZone = -1;
    TQREncoding encoding = qrUTF8BOM;
    BSTR data = SysAllocString(L"x");
    creator->get_Color(&color);
    creator->get_BackgroundColor(&background);
    creator->get_Size(&size);
    creator->get_QuietZone(&quietZone);
    creator->get_Encoding(&encoding);
    creator->get_Data(&data);
    checks.Check(color == 0 && background == 0x00FFFFFF && size == 200 && quietZone == 4 && encoding == qrAuto &&
                     data == nullptr,
                 "object: defaults Color 0, BackgroundColor 0xFFFFFF, Size 200, QuietZone 4, Encoding 0, Data null BSTR");

    // Distinct values through every put slot, read through every get slot: a
    // slot out of order shows as a value in the wrong property.
    creator->put_Color(0x0000FF);
    creator->put_BackgroundColor(0x123456);
    creator->put_Size(1000);
    creator->put_QuietZone(-3);
    creator->put_Encoding(static_cast<TQREncoding>(260));
    creator->get_Color(&color);
    creator->get_BackgroundColor(&background);
    creator->get_Size(&size);
    creator->get_QuietZone(&quietZone);
    creator->get_Encoding(&encoding);
    checks.Check(color == 0xFF && background == 0x123456 && size == 1000 && quietZone == -3 && encoding == 260,
                 "object: property round trips, values stored unchecked",
                 std::to_string(color) + " " + std::to_string(background) + " " + std::to_string(size) + " " +
                     std::to_string(quietZone) + " " + std::to_string(encoding));

    const wchar_t units[] = {L'A', 0, 0xD800, L'Z', 0x4E2D};
    BSTR in = SysAllocStringLen(units, 5);
    creator->put_Data(in);
    SysFreeString(in);
    BSTR out = nullptr;
    creator->get_Data(&out);
    checks.Check(out != nullptr && SysStringLen(out) == 5 && std::wstring(out, 5) == std::wstring(units, 5),
                 "object: Data keeps every UTF-16 unit (NUL, lone surrogate)");
    SysFreeString(out);
    BSTR empty = SysAllocString(L"");
    creator->put_Data(empty);
    SysFreeString(empty);
    out = SysAllocString(L"x");
    creator->get_Data(&out);
    checks.Check(out == nullptr, "object: empty Data reads as the null BSTR");
    creator->Release();
}

void CheckInterfaces(TCheckList& checks) {
    IQRCodeCreator* creator = CreateCreator();
    if (!creator)
        return;
    struct {
        const IID* Id;
        const char* Name;
        bool Answered;
    } const cases[] = {
        {&IID_IUnknown, "IUnknown", true},
        {&IID_IDispatch, "IDispatch", true},
        {&IID_IQRCodeCreator, "IQRCodeCreator", true},
        {&IID_ISupportErrorInfo, "ISupportErrorInfo", true},
        {&IID_IProvideClassInfo, "IProvideClassInfo", true},
        {&IID_IStream, "IStream", false},
        {&IID_IObjectWithSite, "IObjectWithSite", false},
        {&IID_IClassFactory, "IClassFactory", false},
    };
    IUnknown* identity = nullptr;
    creator->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    for (const auto& c : cases) {
        IUnknown* answer = nullptr;
        const HRESULT result = creator->QueryInterface(*c.Id, reinterpret_cast<void**>(&answer));
        bool ok = c.Answered ? result == S_OK && answer != nullptr : result == E_NOINTERFACE && answer == nullptr;
        if (ok && answer) {
            IUnknown* again = nullptr;
            answer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again));
            ok = again == identity;
            again->Release();
            answer->Release();
        }
        checks.Check(ok, std::string("object: QueryInterface ") + c.Name + (c.Answered ? " answered, same identity" : " refused"),
                     HexResult(result));
    }
    identity->Release();

    IProvideClassInfo* provider = nullptr;
    ITypeInfo* classInfo = nullptr;
    TYPEATTR* attr = nullptr;
    bool ok = SUCCEEDED(creator->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provider))) &&
              SUCCEEDED(provider->GetClassInfo(&classInfo)) && SUCCEEDED(classInfo->GetTypeAttr(&attr));
    checks.Check(ok && attr->typekind == TKIND_COCLASS && IsEqualGUID(attr->guid, CLSID_QRCodeCreator),
                 "object: IProvideClassInfo gives the co-class QRCodeCreator");
    if (attr)
        classInfo->ReleaseTypeAttr(attr);
    if (classInfo)
        classInfo->Release();
    if (provider)
        provider->Release();
    creator->Release();
}

struct TMatrixCase {
    const char* Name;
    const wchar_t* Data;
    ULONG Encoding;
    LONG QuietZone;
    LONG Size;
    int32_t ExpectedRows;   // -1: whatever the portable generator says
};

std::u16string Units(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

void CheckMatrices(TCheckList& checks) {
    const std::wstring longText(500, L'a');
    const TMatrixCase cases[] = {
        {"new object: empty text, automatic", L"", 0, 4, 200, 29},
        {"HELLO WORLD", L"HELLO WORLD", 0, 4, 200, 29},
        {"quiet zone 0", L"HELLO WORLD", 0, 0, 200, 21},
        {"quiet zone 150 taken as 4", L"HELLO WORLD", 0, 150, 200, 29},
        {"Size 1000 has no influence", L"HELLO WORLD", 0, 4, 1000, 29},
        {"encoding 4 with empty text: no modules", L"", 4, 4, 200, 0},
        {"encoding 260 taken as 4", L"\u00e9t\u00e9 \u4e2d\u6587", 260, 4, 200, -1},
        {"numeric", L"0123456789012345", 1, 2, 200, -1},
        {"ISO-8859-1", L"caf\u00e9", 3, 4, 200, -1},
        {"500 letters", longText.c_str(), 0, 4, 200, -1},
    };
    for (const TMatrixCase& c : cases) {
        QRCodeGenerator::TQCodeGenerator expected;
        expected.SetData(Units(c.Data));
        expected.SetEncoding(c.Encoding);
        expected.SetQuietZone(c.QuietZone);
        expected.SetSize(c.Size);
        const QRCodeGenerator::TModuleGrid grid = expected.GetMatrix();

        IQRCodeCreator* creator = CreateCreator();
        if (!creator)
            return;
        BSTR data = SysAllocString(c.Data);
        creator->put_Data(data);
        SysFreeString(data);
        creator->put_Encoding(static_cast<TQREncoding>(c.Encoding));
        creator->put_QuietZone(c.QuietZone);
        creator->put_Size(c.Size);
        VARIANT matrix;
        VariantInit(&matrix);
        const HRESULT result = creator->GetMatrix(&matrix);
        creator->Release();

        std::string detail = HexResult(result);
        bool ok = result == S_OK && V_VT(&matrix) == (VT_ARRAY | VT_VARIANT) && SafeArrayGetDim(V_ARRAY(&matrix)) == 2 &&
                  (c.ExpectedRows < 0 || grid.Rows == c.ExpectedRows);
        if (ok) {
            LONG low1 = -1, high1 = -2, low2 = -1, high2 = -2;
            SafeArrayGetLBound(V_ARRAY(&matrix), 1, &low1);
            SafeArrayGetUBound(V_ARRAY(&matrix), 1, &high1);
            SafeArrayGetLBound(V_ARRAY(&matrix), 2, &low2);
            SafeArrayGetUBound(V_ARRAY(&matrix), 2, &high2);
            ok = low1 == 0 && low2 == 0 && high1 == grid.Rows - 1 && high2 == grid.Columns - 1;
            detail = "bounds " + std::to_string(high1 + 1) + " x " + std::to_string(high2 + 1) + ", expected " +
                     std::to_string(grid.Rows) + " x " + std::to_string(grid.Columns);
        }
        for (LONG i = 0; ok && i < grid.Rows; ++i)
            for (LONG j = 0; ok && j < grid.Columns; ++j) {
                LONG index[2] = {i, j};
                VARIANT element;
                VariantInit(&element);
                ok = SUCCEEDED(SafeArrayGetElement(V_ARRAY(&matrix), index, &element)) && V_VT(&element) == VT_BOOL &&
                     V_BOOL(&element) == (grid.IsBlack(i, j) ? VARIANT_TRUE : VARIANT_FALSE);
                if (!ok)
                    detail = "element (" + std::to_string(i) + ", " + std::to_string(j) + ")";
                VariantClear(&element);
            }
        checks.Check(ok, std::string("GetMatrix equals the portable grid: ") + c.Name, detail);
        VariantClear(&matrix);
    }
}

} // namespace

void CheckObject(TCheckList& checks, const TClientSetting&) {
    CheckProperties(checks);
    CheckInterfaces(checks);
    CheckMatrices(checks);
}
