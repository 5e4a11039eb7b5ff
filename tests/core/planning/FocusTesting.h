/*
 * Gives the planning tests a way to capture a thrown error of one type as a value, and PrintTo
 * overloads that GoogleTest finds for identifiers, tasks and audit events in failure messages.
 */
#pragma once

#include "core/model/FocusTask.h"
#include "core/model/TaskAuditEvent.h"
#include "tests/core/planning/PlanningTesting.h"

#include <optional>
#include <ostream>

namespace kestrelane::testing {

// The error of type E that `body` throws, if any.
template <class E, class Body>
std::optional<E> thrownError(Body body) {
    // Only errors of type E are caught; errors of any other type pass through to the caller.
    try {
        body();
    } catch (const E& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace kestrelane::testing

namespace kestrelane {

inline void PrintTo(const Uuid& id, std::ostream* os) {
    *os << id.text();
}
inline void PrintTo(const FocusTask& task, std::ostream* os) {
    printJSON(task, os);
}
inline void PrintTo(const TaskAuditEvent& event, std::ostream* os) {
    printJSON(event, os);
}

} // namespace kestrelane
