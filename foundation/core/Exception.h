#pragma once
// The one exception base class of the system. Every failure a module raises
// derives from it, carries a formatted message (UTF-8) and may wrap the
// exception that caused it.

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace Varno::Common {

class Exception : public std::exception {
public:
    explicit Exception(std::string message, int32_t helpContext = 0);
    Exception(std::string message, std::exception_ptr inner, int32_t helpContext = 0);

    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const noexcept { return FMessage; }
    int32_t HelpContext() const noexcept { return FHelpContext; }
    // The exception that was being handled when this one was raised, or null.
    std::exception_ptr InnerException() const noexcept { return FInnerException; }

private:
    std::string FMessage;
    int32_t FHelpContext = 0;
    std::exception_ptr FInnerException;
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

} // namespace Varno::Common
