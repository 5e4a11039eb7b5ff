#pragma once

#include "core/support/Error.h"

#include <cstdint>
#include <string>
#include <utility>

namespace kestrelane {

// revisionExhausted: the stored revision is the largest 64-bit value and
// cannot be raised; the transaction saves nothing instead of wrapping.
enum class TaskStoreErrorKind { revisionConflict, revisionExhausted };

// The task store's own failures: a transaction that cannot be applied to the
// stored revision.
class TaskStoreError : public KindedError<TaskStoreErrorKind, ErrorCategory::taskStore> {
public:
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

    std::int64_t expected() const { return expected_; }
    std::int64_t actual() const { return actual_; }
    bool operator==(const TaskStoreError&) const = default;

private:
    TaskStoreError(Kind kind, std::int64_t expected, std::int64_t actual, std::string message)
        : KindedError(kind, std::move(message)), expected_(expected), actual_(actual) {}
    std::int64_t expected_;
    std::int64_t actual_;
};

} // namespace kestrelane
