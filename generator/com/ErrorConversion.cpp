#include "generator/com/ErrorConversion.h"

#include <oleauto.h>

#include <new>
#include <string>

#include "foundation/core/Exception.h"
#include "generator/com/ComPtr.h"
#include "generator/com/OleError.h"
#include "generator/com/WideText.h"

namespace QRCodeGenerator::Com {

namespace {

struct TFailure {
    HRESULT Result = E_UNEXPECTED;
    std::string Message;
    int32_t HelpContext = 0;
};

TFailure Describe(std::exception_ptr failure) noexcept {
    TFailure described;
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const Varno::Common::EOleSysError& error) {
            if (FAILED(error.ErrorCode()))
                described.Result = error.ErrorCode();
            described.Message = error.Message();
            described.HelpContext = error.HelpContext();
        } catch (const Varno::Common::Exception& error) {
            described.Message = error.Message();
            described.HelpContext = error.HelpContext();
        } catch (const std::bad_alloc&) {
            described.Message = "Out of memory";
        } catch (const std::exception& error) {
            described.Message = error.what();
        } catch (...) {
            described.Message = "Unknown failure";
        }
    } catch (...) {
        // Copying a message ran out of memory: the code alone must do.
    }
    return described;
}

void SetErrorInformation(const TFailure& failure, const GUID& interfaceId, const wchar_t* source) {
    TComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.Receive())))
        return;
    create->SetGUID(interfaceId);
    create->SetSource(const_cast<LPOLESTR>(source));
    if (!failure.Message.empty()) {
        std::wstring description = WideFromUtf8(failure.Message);
        create->SetDescription(description.data());
    }
    if (failure.HelpContext != 0)
        create->SetHelpContext(static_cast<DWORD>(failure.HelpContext));
    TComPtr<IErrorInfo> info;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.Receive()))))
        SetErrorInfo(0, info.Get());
}

} // namespace

HRESULT ConvertException(std::exception_ptr failure, const GUID& interfaceId, const wchar_t* source) noexcept {
    const TFailure described = Describe(failure);
    try {
        SetErrorInformation(described, interfaceId, source);
    } catch (...) {
        // No error information then; the HRESULT still tells the failure.
    }
    return described.Result;
}

} // namespace QRCodeGenerator::Com
