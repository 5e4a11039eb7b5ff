#pragma once

#include "core/support/Error.h"

namespace kestrelane {

enum class ProductivityValidationErrorKind { blankTitle, invalidEstimate };

// A task that breaks one of its two rules.
class ProductivityValidationError
    : public KindedError<ProductivityValidationErrorKind, ErrorCategory::productivityValidation> {
public:
    static ProductivityValidationError blankTitle() {
        return {Kind::blankTitle, "Enter a task title."};
    }
    // The same text for an estimate above 1440 as for a negative one.
    static ProductivityValidationError invalidEstimate() {
        return {Kind::invalidEstimate, "Estimated time cannot be negative."};
    }

private:
    using KindedError::KindedError;
};

} // namespace kestrelane
