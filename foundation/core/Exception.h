#pragma once
// The one exception base class of the system. Every failure a module raises
// derives from it, carries a formatted message (UTF-8) and may wrap the
// exception that caused it.

#include <cstdint>
#include <exception>
#include <string>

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
    EOSError(std::string message, uint32_t errorCode)
        : Exception(std::move(message)), FErrorCode(errorCode) {}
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

} // namespace Varno::Common
