#pragma once

#include "support/Error.h"

namespace kestrelane {

// A task that breaks one of its two rules.
class ProductivityValidationError : public Error {
public:
    enum class Kind { blankTitle, invalidEstimate };

    static ProductivityValidationError blankTitle() {
        return ProductivityValidationError(Kind::blankTitle, "Enter a task title.");
    }
    // The same text for an estimate above 1440 as for a negative one.
    static ProductivityValidationError invalidEstimate() {
        return ProductivityValidationError(Kind::invalidEstimate,
                                           "Estimated time cannot be negative.");
    }

    Kind kind() const { return kind_; }
    bool operator==(const ProductivityValidationError& other) const { return kind_ == other.kind_; }

private:
    ProductivityValidationError(Kind kind, std::string message)
        : Error(std::move(message)), kind_(kind) {}
    Kind kind_;
};

} // namespace kestrelane
