#pragma once
// The one exception base class of the system. Every failure a module raises
// derives from it, carries a formatted message (UTF-8) and may wrap the
// exception that caused it. An exception raised through Raise (Raise.h)
// also carries the stack record captured at its raise, shared by its copies.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "foundation/core/StackRecord.h"

namespace Varno::Common {

class Exception;
namespace Detail {
void PrepareRaise(Exception& exception, uint64_t address) noexcept;
}

class Exception : public std::exception {
public:
    explicit Exception(std::string message, int32_t helpContext = 0);
    Exception(std::string message, std::exception_ptr inner, int32_t helpContext = 0);

    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const noexcept { return FMessage; }
    int32_t HelpContext() const noexcept { return FHelpContext; }
    // The exception that was being handled when this one was raised, or null.
    std::exception_ptr InnerException() const noexcept { return FInnerException; }

    // The class's own name without namespaces ("Exception", "EOSError").
    virtual std::string ClassName() const;
    // The record captured when the exception was raised; null when it was not
    // raised through Raise or no capture procedure was installed.
    const TStackInfo* StackInfo() const noexcept { return FStackInfo.get(); }
    // The record rendered by the installed procedure; empty without either.
    std::string StackTrace() const;

private:
    friend void Detail::PrepareRaise(Exception& exception, uint64_t address) noexcept;
    // Takes ownership of info (may be null); it is released with the clean-up
    // procedure installed now, when the last copy of the exception goes.
    void AttachStackInfo(TStackInfo* info);

    std::string FMessage;
    int32_t FHelpContext = 0;
    std::exception_ptr FInnerException;
    std::shared_ptr<TStackInfo> FStackInfo;
};

// An operating-system call failed; ErrorCode is errno on POSIX, GetLastError on Windows.
class EOSError : public Exception {
public:
    EOSError(std::string message, uint32_t errorCode) : Exception(std::move(message)), FErrorCode(errorCode) {}
    uint32_t ErrorCode() const noexcept { return FErrorCode; }

private:
    uint32_t FErrorCode;
};

// Memory for a picture, pane or buffer could not be had.
class EOutOfMemory : public Exception {
public:
    using Exception::Exception;
};

// An argument outside the range an operation accepts.
class EArgumentError : public Exception {
public:
    using Exception::Exception;
};

// A caller of a binding's entry point (the C API) passed an argument the call
// refuses before any work starts: a value it cannot take (a text that is not
// UTF-8, an empty path), or a null pointer. The binding answers them with its
// own codes; EArgumentError, raised by an operation inside the component,
// stays an unexpected failure of that operation.
class EInvalidArgument : public Exception {
public:
    using Exception::Exception;
};

class ENullPointer : public Exception {
public:
    using Exception::Exception;
};

// An OLE or COM call reported a failure code (an HRESULT). The automation
// boundary returns that code to its client instead of E_UNEXPECTED.
class EOleSysError : public Exception {
public:
    EOleSysError(std::string message, int32_t errorCode) : Exception(std::move(message)), FErrorCode(errorCode) {}
    int32_t ErrorCode() const noexcept { return FErrorCode; }

private:
    int32_t FErrorCode;
};

// Raised to leave a library's entry point; the diagnostics do not report it.
class TExitDllException : public Exception {
public:
    TExitDllException() : Exception(std::string()) {}
    using Exception::Exception;
    std::string ClassName() const override;
};

} // namespace Varno::Common
