#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace kestrelane {

// The audit events a stored document held when it was read, kept as the
// bytes of the file they came from instead of as records. The log is by far
// the largest part of a document, it is only ever appended to, and no one
// reads it back: so a save writes these bytes back as they were read, then
// the events appended since (PersistedState::auditEvents), and a change costs
// what it changes.
//
// The bytes are the elements of the document's "auditEvents" array exactly
// as a save writes them: pretty-printed, at that array's depth, from the
// first element's "{" to the last one's "}". Only a reader that knows a save
// wrote the text it reads keeps events this way (the local store, for a file
// whose content is what its save recorded); the bytes are then valid events
// in the save's own form, and writing them back gives the very file a full
// serialisation of the parsed events would.
class StoredAuditEvents {
public:
    // Where the elements stand in a document: the state document's
    // "auditEvents" array, inside its root object.
    static constexpr std::size_t depth = 2;

    // None.
    StoredAuditEvents() = default;
    // The elements of the array whose text (from its "[" to its "]", white
    // space after it allowed) lies in bytes that `owner` keeps alive: every
    // copy shares them, none copies them.
    static StoredAuditEvents ofArray(std::shared_ptr<const void> owner, std::string_view arrayText);

    bool empty() const { return elements_.empty(); }
    // The elements' bytes.
    std::string_view elements() const { return elements_; }

    // The same bytes: the same events in the same form.
    bool operator==(const StoredAuditEvents& other) const { return elements_ == other.elements_; }

private:
    std::shared_ptr<const void> owner_;
    std::string_view elements_;
};

} // namespace kestrelane
