#pragma once

#include "core/blocking/BlockingEngine.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane::testing {

// A blocking backend held in memory for tests. It records every call, keeps
// the block it was last told to write (as a real hosts file would), and fails
// on demand, per operation.
//
//     auto blocker = std::make_shared<FakeBlockingEngine>();
//     blocker->failNext(FakeBlockingEngine::Operation::apply,
//                       BlockingError::authorizationCancelled());
//     blocker->failAlways(FakeBlockingEngine::Operation::remove,
//                         BlockingError::writeFailed("disk full"));
//     blocker->succeed(FakeBlockingEngine::Operation::remove);
class FakeBlockingEngine : public BlockingEngine {
public:
    enum class Operation { apply, remove, status };

    struct Call {
        Operation operation;
        // The hosts given to apply or status; empty for remove.
        std::vector<std::string> hosts;

        bool operator==(const Call&) const = default;
    };

    // Every call in order, failed ones included.
    std::vector<Call> calls;
    // The hosts the managed block lists, or none when there is no block. A
    // failed apply or remove leaves it as it was (the real engine rolls back).
    std::optional<std::vector<std::string>> block;
    // When set, status() answers this instead of comparing with `block`.
    std::optional<BlockingStatus> forcedStatus;
    // Runs at the start of every call, after it was recorded and before it
    // succeeds or fails: a test's chance to act while the administrator
    // prompt would be open.
    std::function<void(Operation)> duringCall;
    // Runs once a call of apply or remove has changed `block`: a test's
    // chance to act between that write and what the caller does next.
    std::function<void(Operation)> afterChange;

    // The next call of `operation` throws `error`; queued failures come first,
    // one per call, before any failAlways error.
    template <class E>
    void failNext(Operation operation, E error) {
        slot(operation).queued.push_back(std::make_exception_ptr(std::move(error)));
    }
    // Every call of `operation` throws `error` until succeed().
    template <class E>
    void failAlways(Operation operation, E error) {
        slot(operation).always = std::make_exception_ptr(std::move(error));
    }
    // Clears the queued and permanent failures of `operation`.
    void succeed(Operation operation) { slot(operation) = {}; }

    // The calls of one operation, in order.
    std::vector<Call> callsOf(Operation operation) const {
        std::vector<Call> result;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(result),
                     [&](const Call& call) { return call.operation == operation; });
        return result;
    }

    void apply(const std::vector<std::string>& hosts) override {
        begin(Operation::apply, hosts);
        block = hosts;
        if (afterChange) {
            afterChange(Operation::apply);
        }
    }

    void remove() override {
        begin(Operation::remove, {});
        block.reset();
        if (afterChange) {
            afterChange(Operation::remove);
        }
    }

    // status() never throws in the real interface; a status failure injected
    // here answers `unreadable` instead.
    BlockingStatus status(const std::vector<std::string>& expectedHosts) override {
        try {
            begin(Operation::status, expectedHosts);
        } catch (...) {
            return BlockingStatus::unreadable;
        }
        if (forcedStatus) {
            return *forcedStatus;
        }
        std::vector<std::string> listed = block.value_or(std::vector<std::string>{});
        std::vector<std::string> expected = expectedHosts;
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        if (listed == expected) {
            return expected.empty() ? BlockingStatus::inactive : BlockingStatus::active;
        }
        return BlockingStatus::mismatch;
    }

private:
    struct Failures {
        std::deque<std::exception_ptr> queued;
        std::exception_ptr always;
    };

    Failures& slot(Operation operation) { return failures_[static_cast<std::size_t>(operation)]; }

    void begin(Operation operation, const std::vector<std::string>& hosts) {
        calls.push_back({operation, hosts});
        if (duringCall) {
            duringCall(operation);
        }
        Failures& failures = slot(operation);
        if (!failures.queued.empty()) {
            const std::exception_ptr error = failures.queued.front();
            failures.queued.pop_front();
            std::rethrow_exception(error);
        }
        if (failures.always) {
            std::rethrow_exception(failures.always);
        }
    }

    std::array<Failures, 3> failures_;
};

} // namespace kestrelane::testing
