/*
 * In-memory PairingTransport for tests. Each publish overload appends its argument to a public
 * list. Fetches hand out queued batches in order and return an empty batch once the queue runs
 * dry. Setting failNext makes exactly the next publish or fetch throw Failure, and the flag then
 * clears itself.
 */
#pragma once

#include "sync/PairingTransport.h"

#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

namespace kestrelane::testing {

// Records what is published and answers fetches from a script.
class FakePairingTransport : public PairingTransport {
public:
    struct Failure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    void publish(const PairedDevice& device) override {
        failIfAsked();
        devices.push_back(device);
    }
    void publish(const SyncedSessionIntent& intent) override {
        failIfAsked();
        intents.push_back(intent);
    }
    void publish(const EnforcementAcknowledgement& acknowledgement) override {
        failIfAsked();
        acknowledgements.push_back(acknowledgement);
    }
    // The cursor is recorded and the hook is run before the failure check, so a failing fetch
    // still shows up in fetchCursors and still runs duringFetch.
    PairingChangeBatch fetchChanges(const std::optional<std::string>& cursor) override {
        fetchCursors.push_back(cursor);
        if (duringFetch) {
            duringFetch();
        }
        failIfAsked();
        // An exhausted script answers with a default batch instead of failing.
        if (batches.empty()) {
            return {};
        }
        PairingChangeBatch batch = batches.front();
        batches.pop_front();
        return batch;
    }

    bool failNext = false;             // the next operation throws Failure
    std::function<void()> duringFetch; // runs while a fetch is waiting
    std::deque<PairingChangeBatch> batches;

    std::vector<PairedDevice> devices;
    std::vector<SyncedSessionIntent> intents;
    std::vector<EnforcementAcknowledgement> acknowledgements;
    std::vector<std::optional<std::string>> fetchCursors;

private:
    // The flag is cleared before the throw, so a retry after one failure succeeds.
    void failIfAsked() {
        if (failNext) {
            failNext = false;
            throw Failure("transport failed");
        }
    }
};

} // namespace kestrelane::testing
