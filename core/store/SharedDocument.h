#pragma once

#include "core/model/PersistedState.h"
#include "core/store/SnapshotIdentity.h"

#include <memory>
#include <optional>
#include <utility>

namespace kestrelane {

// A state document shared read-only, as the local store's reads and the task
// store's snapshots hand it out; or none. Copying one costs nothing and keeps
// the document alive, and any thread may read through it.
//
// The store changes a document in place, instead of copying it, when the
// handle it holds is the document's only holder (LocalStore::takeForChange).
// That is sound because every holder is a handle the count sees: the pointer
// inside never leaves this class (LocalStore, its friend, only calls
// takeIfOnlyHolder(); an identity keeps an owner it never locks), so no one
// can keep a weak reference that could turn into a holder after the count was
// read, nor a pointer that aliases the document. A holder that only wants to
// tell later whether a document is still the current one keeps its
// identity().
class SharedDocument {
public:
    // None.
    SharedDocument() = default;
    // A new document holding `document`, shared with nothing yet.
    explicit SharedDocument(PersistedState document)
        : document_(std::make_shared<PersistedState>(std::move(document))) {}

    const PersistedState& operator*() const { return *document_; }
    const PersistedState* operator->() const { return document_.get(); }
    explicit operator bool() const { return document_ != nullptr; }
    void reset() { document_.reset(); }

    // The very same document: equal content in another one is not.
    bool operator==(const SharedDocument& other) const { return document_ == other.document_; }

    SnapshotIdentity identity() const { return SnapshotIdentity(document_); }

private:
    friend class LocalStore;

    // The document itself, moved out and this handle emptied, when this handle
    // is its only holder; otherwise none, and the handle kept. The store's one
    // change in place: see the class comment for why the count can be trusted.
    std::optional<PersistedState> takeIfOnlyHolder();

    // Changeable only through takeIfOnlyHolder(); read-only everywhere else.
    std::shared_ptr<PersistedState> document_;
};

} // namespace kestrelane
