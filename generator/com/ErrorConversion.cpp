/*
 * Turns an exception into the two things an automation client can read: the returned HRESULT and
 * the thread's error object. Both are made from one TFailure description, and trouble with the
 * error object does not change the HRESULT.
 */
#include "generator/com/ErrorConversion.h"

#include <oleauto.h>

#include <string>

#include "foundation/core/Failure.h"
#include "foundation/strings/WideText.h"
#include "generator/com/ComPtr.h"

namespace QRCodeGenerator::Com {

namespace {

using Varno::Common::TFailure;
using Varno::Common::TFailureKind;

// The COM contract: every failure is E_UNEXPECTED, except a failed OLE call,
// whose own code the client gets.
HRESULT ResultFor(const TFailure& failure) noexcept {
    return failure.Kind == TFailureKind::fkFailedCall ? static_cast<HRESULT>(failure.ErrorCode) : E_UNEXPECTED;
}

// Fills the object through ICreateErrorInfo and hands it over through its IErrorInfo side.
// SetErrorInfo takes a reference of its own, so both local pointers can release theirs on return.
void SetErrorInformation(const TFailure& failure, const GUID& interfaceId, const wchar_t* source) {
    TComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.Receive()))) return;
    create->SetGUID(interfaceId);
    create->SetSource(const_cast<LPOLESTR>(source));
    if (!failure.Message.empty()) {
        std::wstring description = Varno::Common::Strings::WideFromUtf8(failure.Message);
        create->SetDescription(description.data());
    }
    if (failure.HelpContext != 0) create->SetHelpContext(static_cast<DWORD>(failure.HelpContext));
    TComPtr<IErrorInfo> info;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.Receive()))))
        SetErrorInfo(0, info.Get());
}

} // namespace

HRESULT ConvertException(std::exception_ptr failure, const GUID& interfaceId, const wchar_t* source) noexcept {
    const TFailure described = Varno::Common::DescribeFailure(std::move(failure));
    // Building the description allocates memory and may raise; an exception that left this
    // noexcept function would end the process.
    try {
        SetErrorInformation(described, interfaceId, source);
    } catch (...) {
        // No error information then; the HRESULT still tells the failure.
    }
    return ResultFor(described);
}

} // namespace QRCodeGenerator::Com
