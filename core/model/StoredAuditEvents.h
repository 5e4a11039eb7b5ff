#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace kestrelane {

// The audit events a stored document held when it was read, kept where they
// were read from instead of as records. The log is by far the largest part
// of a document, it is only ever appended to, and no one reads it back: so a
// save writes these bytes back as they were read, then the events appended
// since (PersistedState::auditEvents), and a change costs what it changes.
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
    // Where the bytes are kept. read() hands them over in order, in pieces,
    // and throws (an Error) where it can no longer give the very bytes it
    // stands for, so that nothing else is ever written in their place.
    class Source {
    public:
        virtual ~Source() = default;
        virtual std::size_t size() const = 0;
        virtual void read(const std::function<void(std::string_view piece)>& piece) const = 0;
    };

    // Where the elements stand in a document: the state document's
    // "auditEvents" array, inside its root object.
    static constexpr std::size_t depth = 2;

    // None.
    StoredAuditEvents() = default;
    explicit StoredAuditEvents(std::shared_ptr<const Source> source);
    // Bytes in memory, which `owner` keeps alive.
    static StoredAuditEvents inMemory(std::shared_ptr<const void> owner, std::string_view elements);

    // The elements within the text of an array (from its "[" to its "]",
    // white space around allowed); empty for an array with none.
    static std::string_view elementsOf(std::string_view arrayText);

    bool empty() const { return size() == 0; }
    std::size_t size() const { return source_ ? source_->size() : 0; }
    // Hands the bytes over, as Source::read does.
    void read(const std::function<void(std::string_view piece)>& piece) const;

    // The same bytes kept by the same reading (two readings of equal bytes
    // are not compared byte by byte).
    bool operator==(const StoredAuditEvents& other) const { return source_ == other.source_; }

private:
    std::shared_ptr<const Source> source_;
};

} // namespace kestrelane
