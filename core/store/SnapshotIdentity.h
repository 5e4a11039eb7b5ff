#pragma once

#include <memory>

namespace kestrelane {

struct PersistedState;

// Which snapshot's document something was made from, kept to tell later
// whether the current snapshot holds that same document ("nothing changed
// since") without keeping the document alive. Identities taken from snapshots
// that share one document are equal; a new document is another one, even
// with equal content, and never takes the identity of a document that is
// gone, even at its address.
//
// There is no way back from an identity to its document, on purpose: a
// holder that could appear again (as a weak_ptr's lock() makes one) after
// LocalStore::takeForChange found none would see the document change under
// it while the store moves it out (see SharedDocument).
class SnapshotIdentity {
public:
    // Of no snapshot: equal only to another such identity.
    SnapshotIdentity() = default;

    bool operator==(const SnapshotIdentity& other) const {
        return !owner_.owner_before(other.owner_) && !other.owner_.owner_before(owner_);
    }

private:
    friend class SharedDocument;
    explicit SnapshotIdentity(const std::shared_ptr<PersistedState>& document) : owner_(document) {}

    // Compared by owner only; never locked.
    std::weak_ptr<const void> owner_;
};

} // namespace kestrelane
