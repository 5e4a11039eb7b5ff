/*
 * Keeps the audit log's stored bytes behind a shared Source. An in-memory source views a buffer
 * that an owner keeps alive. Also finds the elements of an array in the array's text.
 */
#include "core/model/StoredAuditEvents.h"

#include <stdexcept>

namespace kestrelane {

namespace {

bool isWhiteSpace(char c) {
    // The four characters JSON allows as white space.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

class InMemory final : public StoredAuditEvents::Source {
public:
    InMemory(std::shared_ptr<const void> owner, std::string_view elements)
        : owner_(std::move(owner)), elements_(elements) {}

    std::size_t size() const override { return elements_.size(); }
    void read(const std::function<void(std::string_view)>& piece) const override {
        piece(elements_);
    }

private:
    // Held only so the bytes that elements_ views outlive every copy that shares this source.
    std::shared_ptr<const void> owner_;
    std::string_view elements_;
};

} // namespace

StoredAuditEvents::StoredAuditEvents(std::shared_ptr<const Source> source)
    : source_(source && source->size() != 0 ? std::move(source) : nullptr) {}

StoredAuditEvents StoredAuditEvents::inMemory(std::shared_ptr<const void> owner,
                                              std::string_view elements) {
    return StoredAuditEvents(std::make_shared<const InMemory>(std::move(owner), elements));
}

std::string_view StoredAuditEvents::elementsOf(std::string_view arrayText) {
    arrayText = trimmed(arrayText);
    // For example "  [ {…}, {…} ]\n" gives "{…}, {…}" and "[ ]" gives ""; "[" or "{}" throws.
    if (arrayText.size() < 2 || arrayText.front() != '[' || arrayText.back() != ']') {
        throw std::logic_error("Stored audit events are the elements of an array");
    }
    return trimmed(arrayText.substr(1, arrayText.size() - 2));
}

void StoredAuditEvents::read(const std::function<void(std::string_view)>& piece) const {
    if (source_) {
        source_->read(piece);
    }
}

} // namespace kestrelane
