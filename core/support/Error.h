#pragma once

#include "core/support/ErrorCategory.h"

#include <exception>
#include <string>

namespace kestrelane {

// Base of every error the system reports. Each error family derives from it,
// states its category and supplies the exact user-facing text; callers that
// map errors switch over category() and, where a family's kind decides, look
// at the family the category names.
class Error : public std::exception {
public:
    Error(ErrorCategory category, std::string message)
        : category_(category), message_(std::move(message)) {}

    ErrorCategory category() const noexcept { return category_; }
    // The exact text shown to the user.
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    ErrorCategory category_;
    std::string message_;
};

// The base of an error family whose errors differ by a kind: the family
// states its category once, here, and its kind enumeration. Two errors of the
// family are equal when their kinds are; a family whose errors carry more
// compares that too (a defaulted operator== compares this base, then the
// family's own members).
template <class KindType, ErrorCategory familyCategory>
class KindedError : public Error {
public:
    using Kind = KindType;

    Kind kind() const noexcept { return kind_; }
    bool operator==(const KindedError& other) const { return kind_ == other.kind_; }

protected:
    KindedError(Kind kind, std::string message)
        : Error(familyCategory, std::move(message)), kind_(kind) {}

private:
    Kind kind_;
};

// A failure of the operating system (file system, process, lock) carrying its
// own description. Passed on unchanged by the layers above it.
class SystemError : public Error {
public:
    SystemError(std::string message, int errorNumber)
        : Error(ErrorCategory::system, std::move(message)), errorNumber_(errorNumber) {}

    int errorNumber() const noexcept { return errorNumber_; }

private:
    int errorNumber_;
};

// A value could not be written (a non-finite number, text that is not UTF-8).
class EncodingError : public Error {
public:
    explicit EncodingError(std::string message)
        : Error(ErrorCategory::encoding, std::move(message)) {}
};

// The system's description of an errno value.
std::string describeErrno(int errorNumber);

} // namespace kestrelane
