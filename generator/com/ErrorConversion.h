#pragma once
// The automation boundary: every IQRCodeCreator member runs its body through
// CallSafely, which turns an escaping exception into an HRESULT (E_UNEXPECTED,
// or the code of a failed OLE call) and the thread's error information (the
// interface's IID, the source "Tessera.QRCodeCreator", the message).

#include <windows.h>

#include <exception>

namespace QRCodeGenerator::Com {

HRESULT ConvertException(std::exception_ptr failure, const GUID& interfaceId, const wchar_t* source) noexcept;

template <class Body>
HRESULT CallSafely(const GUID& interfaceId, const wchar_t* source, Body&& body) noexcept {
    try {
        body();
        return S_OK;
    } catch (...) {
        return ConvertException(std::current_exception(), interfaceId, source);
    }
}

} // namespace QRCodeGenerator::Com
