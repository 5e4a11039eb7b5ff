#pragma once

#include <exception>
#include <string>

namespace kestrelane {

// Base of every error the system reports. Each error family derives from it and
// supplies the exact user-facing text; callers that map errors (the agent
// protocol) catch the concrete family.
class Error : public std::exception {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}

    // The exact text shown to the user.
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A failure of the operating system (file system, process, lock) carrying its
// own description. Passed on unchanged by the layers above it.
class SystemError : public Error {
public:
    SystemError(std::string message, int errorNumber)
        : Error(std::move(message)), errorNumber_(errorNumber) {}

    int errorNumber() const noexcept { return errorNumber_; }

private:
    int errorNumber_;
};

// A value could not be written (a non-finite number, text that is not UTF-8).
class EncodingError : public Error {
public:
    using Error::Error;
};

// The system's description of an errno value.
std::string describeErrno(int errorNumber);

} // namespace kestrelane
