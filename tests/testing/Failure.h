#pragma once

#include "core/support/Error.h"

#include <string>

namespace kestrelane::testing {

// The user-facing message of the error `body` throws, or "(nothing thrown)".
template <class Body>
std::string failure(Body&& body) {
    try {
        body();
    } catch (const Error& error) {
        return error.message();
    }
    return "(nothing thrown)";
}

} // namespace kestrelane::testing
