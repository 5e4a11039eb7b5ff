#pragma once

#include "support/Error.h"

#include <cstdint>
#include <string>
#include <utility>

namespace kestrelane {

// The task store's own failures: a transaction that cannot be applied to the
// stored revision.
class TaskStoreError : public Error {
public:
    // revisionExhausted: the stored revision is the largest 64-bit value and
    // cannot be raised; the transaction saves nothing instead of wrapping.
    enum class Kind { revisionConflict, revisionExhausted };

    static TaskStoreError revisionConflict(std::int64_t expected, std::int64_t actual) {
        return TaskStoreError(Kind::revisionConflict, expected, actual,
                              "The task list changed. Refresh and try again (expected revision " +
                                  std::to_string(expected) + ", current " + std::to_string(actual) +
                                  ").");
    }
    static TaskStoreError revisionExhausted(std::int64_t revision) {
        return TaskStoreError(Kind::revisionExhausted, revision, revision,
                              "The task list cannot record more changes (revision " +
                                  std::to_string(revision) + ").");
    }

    Kind kind() const { return kind_; }
    std::int64_t expected() const { return expected_; }
    std::int64_t actual() const { return actual_; }
    bool operator==(const TaskStoreError& other) const {
        return kind_ == other.kind_ && expected_ == other.expected_ && actual_ == other.actual_;
    }

private:
    TaskStoreError(Kind kind, std::int64_t expected, std::int64_t actual, std::string message)
        : Error(std::move(message)), kind_(kind), expected_(expected), actual_(actual) {}
    Kind kind_;
    std::int64_t expected_;
    std::int64_t actual_;
};

} // namespace kestrelane
