// Error conversion: a failing member returns E_UNEXPECTED and sets error
// information (IID, source, the failure's message as the portable generator
// raises it); through Invoke the same reaches the caller as an exception.

#include "ClientChecks.h"

#include <oleauto.h>

#include <filesystem>

#include "foundation/core/Exception.h"
#include "generator/QCodeGenerator.h"

namespace {

const std::wstring TooLong(8000, L'A');   // more than any version holds

std::wstring Wide(const std::string& utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(), length);
    return result;
}

// The message the portable generator raises for the same settings.
std::wstring ExpectedMessage() {
    QRCodeGenerator::TQCodeGenerator generator;
    generator.SetData(std::u16string(TooLong.begin(), TooLong.end()));
    try {
        generator.GetMatrix();
    } catch (const Varno::Common::Exception& error) {
        return Wide(error.Message());
    }
    return L"(the portable generator did not fail)";
}

struct TErrorInformation {
    HRESULT Fetched = E_FAIL;
    GUID Interface{};
    std::wstring Source;
    std::wstring Description;
};

TErrorInformation TakeErrorInfo() {
    TErrorInformation taken;
    IErrorInfo* info = nullptr;
    taken.Fetched = GetErrorInfo(0, &info);
    if (taken.Fetched != S_OK || !info)
        return taken;
    BSTR source = nullptr, description = nullptr;
    info->GetGUID(&taken.Interface);
    info->GetSource(&source);
    info->GetDescription(&description);
    taken.Source = source ? source : L"";
    taken.Description = description ? description : L"";
    SysFreeString(source);
    SysFreeString(description);
    info->Release();
    return taken;
}

bool IsConverted(const TErrorInformation& info, const std::wstring& message) {
    return info.Fetched == S_OK && IsEqualGUID(info.Interface, IID_IQRCodeCreator) &&
           info.Source == L"Tessera.QRCodeCreator" && info.Description == message;
}

} // namespace

void CheckErrors(TCheckList& checks, const TClientSetting& setting) {
    const std::wstring message = ExpectedMessage();
    IQRCodeCreator* creator = CreateCreator();
    if (!creator)
        return;
    BSTR data = SysAllocStringLen(TooLong.data(), static_cast<UINT>(TooLong.size()));
    creator->put_Data(data);
    SysFreeString(data);

    SetErrorInfo(0, nullptr);
    VARIANT matrix;
    VariantInit(&matrix);
    HRESULT result = creator->GetMatrix(&matrix);
    TErrorInformation info = TakeErrorInfo();
    checks.Check(result == E_UNEXPECTED && V_VT(&matrix) == VT_EMPTY, "errors: GetMatrix of a text too long: E_UNEXPECTED, VT_EMPTY",
                 HexResult(result));
    checks.Check(IsConverted(info, message), "errors: GetErrorInfo gives IID_IQRCodeCreator, \"Tessera.QRCodeCreator\", the message",
                 HexResult(info.Fetched) + " [" + Narrow(info.Source) + "] [" + Narrow(info.Description) + "] expected [" +
                     Narrow(message) + "]");

    const std::wstring file = setting.OutputFolder + L"\\errors\\not\\made.bmp";
    VARIANT dst;
    VariantInit(&dst);
    V_VT(&dst) = VT_BSTR;
    V_BSTR(&dst) = SysAllocString(file.c_str());
    for (int png = 0; png < 2; ++png) {
        SetErrorInfo(0, nullptr);
        result = png ? creator->SavePNG(dst) : creator->SaveBitmap(dst);
        info = TakeErrorInfo();
        checks.Check(result == E_UNEXPECTED && IsConverted(info, message) && !std::filesystem::exists(file),
                     std::string("errors: ") + (png ? "SavePNG" : "SaveBitmap") + " of a text too long fails before the file exists",
                     HexResult(result));
    }
    VariantClear(&dst);

    BSTR fine = SysAllocString(L"HELLO WORLD");
    creator->put_Data(fine);
    SysFreeString(fine);
    result = creator->GetMatrix(&matrix);
    LONG size = 0;
    creator->get_Size(&size);
    checks.Check(result == S_OK && V_VT(&matrix) == (VT_ARRAY | VT_VARIANT) && size == 200,
                 "errors: the object works on after a failure, settings unchanged");
    VariantClear(&matrix);

    ISupportErrorInfo* support = nullptr;
    if (SUCCEEDED(creator->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)))) {
        checks.Check(support->InterfaceSupportsErrorInfo(IID_IQRCodeCreator) == S_OK &&
                         support->InterfaceSupportsErrorInfo(IID_IStream) == S_FALSE,
                     "errors: ISupportErrorInfo S_OK for IQRCodeCreator, S_FALSE for IStream");
        support->Release();
    }

    // Late bound: OLE Automation turns the failure into DISP_E_EXCEPTION with EXCEPINFO.
    data = SysAllocStringLen(TooLong.data(), static_cast<UINT>(TooLong.size()));
    creator->put_Data(data);
    SysFreeString(data);
    EXCEPINFO exception{};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    result = creator->Invoke(209, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &matrix, &exception, nullptr);
    const bool excepted = result == DISP_E_EXCEPTION && static_cast<HRESULT>(exception.scode) == E_UNEXPECTED &&
                          exception.bstrSource && std::wstring(exception.bstrSource) == L"Tessera.QRCodeCreator" &&
                          exception.bstrDescription && std::wstring(exception.bstrDescription) == message;
    checks.Check(excepted, "errors: Invoke of GetMatrix gives DISP_E_EXCEPTION with scode, source and description",
                 HexResult(result) + " scode " + HexResult(exception.scode));
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    VariantClear(&matrix);
    creator->Release();
}
