#pragma once

#include "core/support/ErrorCategory.h"

#include <exception>
#include <string>

namespace kestrelane {

// Base of every error the system reports. Each error family derives from
// FamilyError or KindedError, which state its category, and supplies the exact
// user-facing text; callers that map errors switch over category() and, where
// a family's kind decides, look at the error as that family through as().
class Error : public std::exception {
public:
    ErrorCategory category() const noexcept { return category_; }
    // The exact text shown to the user.
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // This error as the family `Family`, or null when it is none: a mapping
    // that goes by category() reads a family's own members only through this,
    // so a type that states another family's category is never read as that
    // family.
    template <class Family>
    const Family* as() const noexcept {
        return dynamic_cast<const Family*>(this);
    }

private:
    // Only a family states a category, so no error is made with a category
    // and no family behind it.
    template <ErrorCategory>
    friend class FamilyError;

    Error(ErrorCategory category, std::string message)
        : category_(category), message_(std::move(message)) {}

    ErrorCategory category_;
    std::string message_;
};

// The base of an error family: the family states its category once, here.
template <ErrorCategory familyCategory>
class FamilyError : public Error {
protected:
    explicit FamilyError(std::string message) : Error(familyCategory, std::move(message)) {}
};

// The base of an error family whose errors differ by a kind: the family
// states its category once, here, and its kind enumeration. Two errors of the
// family are equal when their kinds are; a family whose errors carry more
// compares that too (a defaulted operator== compares this base, then the
// family's own members).
template <class KindType, ErrorCategory familyCategory>
class KindedError : public FamilyError<familyCategory> {
public:
    using Kind = KindType;

    Kind kind() const noexcept { return kind_; }
    bool operator==(const KindedError& other) const { return kind_ == other.kind_; }

protected:
    KindedError(Kind kind, std::string message)
        : FamilyError<familyCategory>(std::move(message)), kind_(kind) {}

private:
    Kind kind_;
};

// A refusal or failure that says all in its message, with nothing for a
// caller to tell apart by kind.
class GeneralError : public FamilyError<ErrorCategory::general> {
public:
    explicit GeneralError(std::string message) : FamilyError(std::move(message)) {}
};

// A failure of the operating system (file system, process, lock) carrying its
// own description. Passed on unchanged by the layers above it.
class SystemError : public FamilyError<ErrorCategory::system> {
public:
    SystemError(std::string message, int errorNumber)
        : FamilyError(std::move(message)), errorNumber_(errorNumber) {}

    int errorNumber() const noexcept { return errorNumber_; }

private:
    int errorNumber_;
};

// A value could not be written (a non-finite number, text that is not UTF-8).
class EncodingError : public FamilyError<ErrorCategory::encoding> {
public:
    explicit EncodingError(std::string message) : FamilyError(std::move(message)) {}
};

// The system's description of an errno value.
std::string describeErrno(int errorNumber);

} // namespace kestrelane
